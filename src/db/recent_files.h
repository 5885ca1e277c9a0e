#pragma once

#include <QString>
#include <array>

// The File menu's list of the five files opened last: the captions of items 1
// to 5 ("&1  " followed by the path, newest first) and their visibility; item
// 0 is the separator above them.
struct RecentFileList {
    std::array<QString, 6> Caption;
    std::array<bool, 6> Visible{};

    // The path of item i (1 to 5): its caption from the fifth character on.
    QString path(int i) const { return Caption[static_cast<size_t>(i)].mid(4); }
};

// Caption of item Position for Path: "&", the digit, two blanks and the path.
QString RecentFileCaption(int Position, const QString& Path);

// Puts Path at the top of the list. The master list's path (MasterPath) is
// never listed; a path already listed (the same file, SamePath) moves to the
// top and keeps the spelling it had.
void AddRecentFile(RecentFileList& List, const QString& Path, const QString& MasterPath);
