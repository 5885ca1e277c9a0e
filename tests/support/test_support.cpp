#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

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

bool ChildProgramsCanStart() { return !UnderThreadSanitizer(); }

bool UnderThreadSanitizer()
{
#if defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

void RunTestInChild(const QProcessEnvironment& environment, const std::string& where)
{
    if (!ChildProgramsCanStart())
        return;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(info, nullptr);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(info->test_suite_name()),
                                                             QString::fromUtf8(info->name()))});
    const bool ended = child.waitForFinished(240000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << where << ":\n"
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("1 test from 1 test suite ran")))
        << "the child " << where << " ran no test:\n" << output.toStdString();
}

QString pictureFolder()
{
    if (const QString asked = qEnvironmentVariable("QUORVANE_TEST_PICTURES"); !asked.isEmpty()) {
        QDir().mkpath(asked);
        return asked;
    }
    static QTemporaryDir own;
    return own.path();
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

namespace {

constexpr QFile::Permissions kReadOnlyFolder = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                               | QFile::ReadOther | QFile::ExeOther;
constexpr QFile::Permissions kReadOnlyFile = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;

// Lets others through every folder above path that the test made.
void letOthersThrough(const QString& path)
{
    QString dir = QFileInfo(path).absolutePath();
    const QString temp = QDir::cleanPath(QDir::tempPath());
    while (dir.startsWith(temp + QLatin1Char('/'))) {
        QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeOther | QFile::ReadOther | QFile::ExeGroup
                                       | QFile::ReadGroup);
        dir = QFileInfo(dir).absolutePath();
    }
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& folder) : folder_(folder)
{
    letOthersThrough(folder);
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QFile::setPermissions(QDir(folder).filePath(name), kReadOnlyFile);
    QFile::setPermissions(folder, kReadOnlyFolder);
    if (geteuid() == 0)
        switched_ = setresuid(65534, 65534, 0) == 0;
    refused_ = geteuid() != 0;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (switched_)
        setresuid(0, 0, 0);
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString ReadOnlyFolder::WritableFolder(const QString& folder)
{
    QDir().mkpath(folder);
    letOthersThrough(folder + QStringLiteral("/x"));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                      | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                                      | QFile::ExeOther);
    return folder;
}

void writeInPlace(const QString& path, qint64 offset, const QByteArray& bytes, InPlace mode)
{
    const QByteArray name = QFile::encodeName(path);
    const int flags = O_WRONLY | (mode == InPlace::Truncate ? O_TRUNC : 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe in the child of a process with threads.
        const int fd = ::open(name.constData(), flags);
        const bool written = fd >= 0 && ::pwrite(fd, bytes.constData(), size_t(bytes.size()), off_t(offset)) == bytes.size();
        ::_exit(written && ::close(fd) == 0 ? 0 : 1);
    }
    int status = -1;
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path.toStdString();
}

} // namespace qvtest

QString qvtest::StoredRows(const QString& path)
{
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(qPrintable(path), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return QStringLiteral("(unreadable)");
    }
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    QString out;
    for (const QString& t : tables) {
        out += t + QLatin1Char('\n');
        sqlite3_prepare_v2(h, qPrintable(QStringLiteral("SELECT rowid, * FROM \"%1\" ORDER BY rowid").arg(t)), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                out += QString::number(sqlite3_column_type(st, i)) + QLatin1Char(':') +
                       QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))) + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
}

void qvtest::ChangeElsewhere(const QString& path, const char* sql)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(qPrintable(path), &h), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, &err), SQLITE_OK) << err;
    sqlite3_free(err);
    sqlite3_close(h);
}
