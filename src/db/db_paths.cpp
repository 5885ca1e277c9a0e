#include "db/db_paths.h"

#include "app/path_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString canonical(const QString& path)
{
    const QFileInfo fi(LocalPath(path));
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
}

} // namespace

bool SamePath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return canonical(a) == canonical(b);
}

QString DataFilePath(const QString& appDir, const QString& fileName)
{
    QString base = appDir;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QString data = QFileInfo(FindEntryIgnoringCase(base.isEmpty() ? QStringLiteral(".") : base,
                                                   QStringLiteral("data"), QDir::Dirs)).fileName();
    if (data.isEmpty())
        data = QStringLiteral("data");
    const QString folder = base + data;
    QString file = QFileInfo(FindEntryIgnoringCase(folder, fileName, QDir::Files)).fileName();
    if (file.isEmpty())
        file = fileName;
    return folder + QLatin1Char('/') + file;
}

void RemoveDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}
