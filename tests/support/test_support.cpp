#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qvtest {

TempDir::TempDir() = default;

QString fixture(const QString& relativePath)
{
    return QString::fromUtf8(QV_TEST_DATA_DIR) + "/" + relativePath;
}

QString sourceFile(const QString& relativePath)
{
    return QString::fromUtf8(QV_SOURCE_DIR) + "/" + relativePath;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace qvtest
