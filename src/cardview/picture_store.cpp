#include "cardview/picture_store.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace {

// The entry of a folder whose name equals name without regard to case; the
// exact spelling wins when it exists.
QString MatchEntry(const QString& folder, const QString& name)
{
    QDir dir(folder.isEmpty() ? QStringLiteral("/") : folder);
    if (QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    }
    return {};
}

} // namespace

QString FindFileIgnoringCase(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.isEmpty())
        return {};
    QFileInfo exact(p);
    if (exact.exists())
        return exact.isFile() ? p : QString();
    const bool absolute = p.startsWith(QLatin1Char('/'));
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QStringLiteral(".");
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            current = QDir(current).filePath(QStringLiteral(".."));
            continue;
        }
        const QString next = MatchEntry(current, part);
        if (next.isEmpty())
            return {};
        current = next;
    }
    if (!absolute && current.startsWith(QLatin1String("./")))
        current = current.mid(2);
    return QFileInfo(current).isFile() ? current : QString();
}

QString PictureStore::PictureFile(const QString& appDir, const QString& name)
{
    if (name.isEmpty())
        return {};
    const QString fileName = name + QStringLiteral(".png");
    if (!appDir.isEmpty()) {
        QString folder = MatchEntry(appDir, QStringLiteral("data"));
        if (!folder.isEmpty())
            folder = MatchEntry(folder, QStringLiteral("graphics"));
        if (!folder.isEmpty()) {
            const QString file = MatchEntry(folder, fileName);
            if (!file.isEmpty() && QFileInfo(file).isFile())
                return file;
        }
    }
#ifdef QV_SOURCE_GRAPHICS_DIR
    const QString file = MatchEntry(QStringLiteral(QV_SOURCE_GRAPHICS_DIR), fileName);
    if (!file.isEmpty() && QFileInfo(file).isFile())
        return file;
#endif
    return {};
}

QImage PictureStore::Picture(const QString& appDir, const QString& name)
{
    static QHash<QString, QImage> cache;
    const QString file = PictureFile(appDir, name);
    if (file.isEmpty())
        return {};
    auto it = cache.constFind(file);
    if (it != cache.constEnd())
        return *it;
    QImage img(file);
    if (!img.isNull())
        cache.insert(file, img);
    return img;
}
