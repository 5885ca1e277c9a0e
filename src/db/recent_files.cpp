#include "db/recent_files.h"

#include "db/db_paths.h"

void AddRecentFile(RecentFilePaths& List, const QString& Path, const QString& MasterPath)
{
    if (!MasterPath.isEmpty() && SamePath(Path, MasterPath))
        return;

    int match = 0;
    for (int i = 1; i <= 5 && match == 0; ++i)
        if (!List[static_cast<size_t>(i)].isEmpty() && SamePath(List[static_cast<size_t>(i)], Path))
            match = i;

    // A new path pushes every entry down and the fifth out; a listed one moves
    // up over the entries above it.
    const QString top = match == 0 ? Path : List[static_cast<size_t>(match)];
    for (int i = match == 0 ? 5 : match; i >= 2; --i)
        List[static_cast<size_t>(i)] = List[static_cast<size_t>(i - 1)];
    List[1] = top;
}
