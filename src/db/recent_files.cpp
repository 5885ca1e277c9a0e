#include "db/recent_files.h"

#include "db/db_paths.h"

QString RecentFileCaption(int Position, const QString& Path)
{
    return QStringLiteral("&") + QString::number(Position) + QStringLiteral("  ") + Path;
}

void AddRecentFile(RecentFileList& List, const QString& Path, const QString& MasterPath)
{
    if (!MasterPath.isEmpty() && SamePath(Path, MasterPath))
        return;

    int match = 0;
    for (int i = 1; i <= 5 && match == 0; ++i)
        if (!List.Caption[static_cast<size_t>(i)].isEmpty() && SamePath(List.path(i), Path))
            match = i;

    if (match == 0) {
        for (int i = 5; i >= 2; --i) {
            const auto at = static_cast<size_t>(i);
            if (!List.Caption[at - 1].isEmpty()) {
                List.Caption[at] = RecentFileCaption(i, List.path(i - 1));
                List.Visible[at] = true;
            } else {
                List.Caption[at].clear();
                List.Visible[at] = false;
            }
        }
        List.Caption[1] = RecentFileCaption(1, Path);
        List.Visible[1] = true;
        List.Visible[0] = true;
        return;
    }

    const QString kept = List.path(match);
    List.Caption[static_cast<size_t>(match)].clear();
    for (int i = match; i >= 2; --i)
        List.Caption[static_cast<size_t>(i)] = RecentFileCaption(i, List.path(i - 1));
    List.Caption[1] = RecentFileCaption(1, kept);
}
