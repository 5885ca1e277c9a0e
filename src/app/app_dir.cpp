/*
 * Works out the application folder as an absolute path ending in a slash, from QUORVANE_HOME or
 * the per-user data location. One ResolveAppDir overload reads the environment and hands both
 * values to the other, which chooses between them.
 */
#include "app/app_dir.h"

#include <QDir>
#include <QStandardPaths>

QString AppPathWithSlash(const QString& folder)
{
    if (folder.endsWith(QChar(u'/')) || folder.endsWith(QChar(u'\\')))
        return folder;
    return folder + QStringLiteral("/");
}

QString AppFolderWithoutSlash(const QString& appDir)
{
    // The size test keeps a lone "/", which would otherwise become an empty path.
    if (appDir.size() > 1 && (appDir.endsWith(QChar(u'/')) || appDir.endsWith(QChar(u'\\'))))
        return appDir.left(appDir.size() - 1);
    return appDir;
}

QString ResolveAppDir(const QString& quorvaneHome, const QString& userDataFolder)
{
    QString folder;
    // A relative value is resolved against the current directory.
    if (!quorvaneHome.isEmpty())
        folder = QDir::cleanPath(QDir(quorvaneHome).absolutePath());
    else
        folder = QDir::cleanPath(QDir(userDataFolder).absoluteFilePath(QStringLiteral("Quorvane")));
    return AppPathWithSlash(folder);
}

QString ResolveAppDir()
{
    const QString home = qEnvironmentVariable("QUORVANE_HOME");
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return ResolveAppDir(home, data);
}
