#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <string>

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

// Whether this test program can start other programs: not when it is built
// for ThreadSanitizer, whose runtime stops at the start of a child (QProcess).
// A test that needs one skips there; a run in a child (RunTestInChild) is
// left out.
bool ChildProgramsCanStart();
// Built for ThreadSanitizer. Qt is not: what its own threads hand over
// through its own locks (the file chooser's listing) is not seen as ordered.
bool UnderThreadSanitizer();

// Path of a fixture under tests/data.
QString fixture(const QString& relativePath);

// Path of a file in the source tree (e.g. "data/QUORVANE.CFG").
QString sourceFile(const QString& relativePath);

// Where a test puts a picture for a person to look at: the folder named by
// QUORVANE_TEST_PICTURES when set, else a temporary folder of this process
// (removed when it ends), so that two runs side by side never write over
// each other's files.
QString pictureFolder();

// Runs the running test again in a child process of its program, with the
// environment given; the child's failures (or its running no test) fail this
// test, told as happening `where`.
void RunTestInChild(const QProcessEnvironment& environment, const std::string& where);

// Writes bytes to a file, creating folders on the way.
void writeFile(const QString& path, const QByteArray& bytes);

// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);

// Another program writes into a file where it lies (the inode stays):
// `bytes` at `offset`, the file first emptied with Truncate (as a copy over
// it does). It runs in a process of its own, so that no descriptor of this
// process is opened and closed on a file the engine holds here (closing one
// would end the engine's locks on it).
enum class InPlace { Keep, Truncate };
void writeInPlace(const QString& path, qint64 offset, const QByteArray& bytes, InPlace mode = InPlace::Keep);

// Every row of every table of a database file (the engine's own aside),
// each with its rowid and each value with its type, read by SQLite alone:
// two files with the same text hold the same rows, field for field.
QString StoredRows(const QString& path);

// Another program's change of a database file: SQL run through SQLite alone
// (a test failure when it fails).
void ChangeElsewhere(const QString& path, const char* sql);

// A folder that takes no files, as on read-only media: while the object
// lives the folder and the files in it are read-only, the folders above it
// let others through, and a process running as root (for whom modes stop
// nothing) acts as another user (its saved user id brings root back).
// Files the test writes meanwhile go to a folder made by WritableFolder.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    // False where writes cannot be kept out (root that cannot give up its
    // rights): the test is then skipped.
    bool WritesRefused() const { return refused_; }
    // A folder that the user the test now runs as may write in (made
    // before the rights are given up).
    static QString WritableFolder(const QString& folder);

private:
    QString folder_;
    bool switched_ = false;
    bool refused_ = false;
};

} // namespace qvtest
