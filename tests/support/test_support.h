#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qvtest {

// A fresh temporary folder for one test; removed when the object goes away.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    // Full path of a file inside the folder.
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Path of a fixture under tests/data.
QString fixture(const QString& relativePath);

// Path of a file in the source tree (e.g. "data/QUORVANE.CFG").
QString sourceFile(const QString& relativePath);

// Writes bytes to a file, creating folders on the way.
void writeFile(const QString& path, const QByteArray& bytes);

// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);

} // namespace qvtest
