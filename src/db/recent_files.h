#pragma once

#include <QString>
#include <array>

// The File menu's list of the five files opened last: paths 1 to 5, newest
// first, "" for an empty place (index 0 unused). The menu shows item i with
// the caption RecentFileCaption(i, path) (app/settings_file.h) when its path
// is not "", and the separator above them when any is shown.
using RecentFilePaths = std::array<QString, 6>;

// Puts Path at the top of the list. The master list's path (MasterPath) is
// never listed; a path already listed (the same file, SamePath) moves to the
// top, keeping the spelling it was listed with; the fifth path drops out
// when a new one comes in.
void AddRecentFile(RecentFilePaths& List, const QString& Path, const QString& MasterPath);
