#include "app/path_helpers.h"

#include <QFileInfo>

namespace {
bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}
} // namespace

bool FileExists(const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    return QFileInfo(path).isFile();
}

QString GetFileName(const QString& path)
{
    const QString t = path.trimmed();
    if (t.isEmpty())
        return QString();
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        const QChar c = t[i];
        if (isSeparator(c))
            return t.mid(i + 1);
        // A drive letter's colon: "C:deck.mdb".
        if (c == u':' && i == 1 && ((t[0] >= u'A' && t[0] <= u'Z') || (t[0] >= u'a' && t[0] <= u'z')))
            return t.mid(i + 1);
    }
    return t;
}

QString GetDirectory(const QString& path)
{
    if (path.isEmpty())
        return QString();
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path[i])) {
            if (i == 0 && path[0] == u'/')
                return QStringLiteral("/");
            return path.left(i);
        }
    }
    return QString();
}
