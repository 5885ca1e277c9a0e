#include "cardview/picture_store.h"

#include "app/path_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

QString PictureStore::PictureFile(const QString& appDir, const QString& name)
{
    if (name.isEmpty())
        return {};
    const QString fileName = name + QStringLiteral(".png");
    if (!appDir.isEmpty()) {
        QString folder = FindEntryIgnoringCase(appDir, QStringLiteral("data"));
        if (!folder.isEmpty())
            folder = FindEntryIgnoringCase(folder, QStringLiteral("graphics"));
        if (!folder.isEmpty()) {
            const QString file = FindEntryIgnoringCase(folder, fileName);
            if (!file.isEmpty() && QFileInfo(file).isFile())
                return file;
        }
    }
#ifdef QV_SOURCE_GRAPHICS_DIR
    const QString file = FindEntryIgnoringCase(QStringLiteral(QV_SOURCE_GRAPHICS_DIR), fileName);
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
