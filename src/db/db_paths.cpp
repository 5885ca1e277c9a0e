#include "db/db_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString canonical(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo fi(p);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
}

// The entry of a folder whose name equals `name` ignoring case, "" when none.
QString findNoCase(const QString& folder, const QString& name, QDir::Filters filters)
{
    const QDir dir(folder);
    if (dir.exists(name))
        return name;
    for (const QString& entry : dir.entryList(filters | QDir::Hidden | QDir::System))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return QString();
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
    QString data = findNoCase(base.isEmpty() ? QStringLiteral(".") : base, QStringLiteral("data"), QDir::Dirs);
    if (data.isEmpty())
        data = QStringLiteral("data");
    const QString folder = base + data;
    QString file = findNoCase(folder, fileName, QDir::Files);
    if (file.isEmpty())
        file = fileName;
    return folder + QLatin1Char('/') + file;
}

void RemoveDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}
