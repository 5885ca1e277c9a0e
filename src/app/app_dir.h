#pragma once

#include <QString>

// The application folder: settings, backups and logs live in it, the data
// files in its "data" subfolder. It is $QUORVANE_HOME when that is set, else
// the per-user data folder (~/.local/share/Quorvane/); always absolute and
// ending in "/". The folder is not created here.
QString ResolveAppDir();

// The same, from a given value of QUORVANE_HOME ("" when it is not set) and
// a given per-user data folder (the one that holds "Quorvane").
QString ResolveAppDir(const QString& quorvaneHome, const QString& userDataFolder);

// The folder followed by "/" unless it already ends in "/" (or "\").
QString AppPathWithSlash(const QString& folder);

// The application folder without its trailing "/" (the root stays "/").
QString AppFolderWithoutSlash(const QString& appDir);
