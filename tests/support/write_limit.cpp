#include "support/write_limit.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace qvtest {

namespace {
constexpr const char* FolderVariable = "QV_LIMITED_CHILD_FOLDER";
constexpr const char* BytesVariable = "QV_LIMITED_CHILD_BYTES";
} // namespace

bool InLimitedChild()
{
    if (!qEnvironmentVariableIsSet(FolderVariable))
        return false;
    static const bool limited = [] {
        // A write past the limit is refused rather than ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const auto bytes = rlim_t(qEnvironmentVariable(BytesVariable).toLongLong());
        const rlimit limit{bytes, bytes};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }();
    EXPECT_TRUE(limited);
    return true;
}

QString LimitedChildFolder()
{
    return qEnvironmentVariable(FolderVariable);
}

void RunWithFilesLimited(qint64 bytes, const QString& folder)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(info, nullptr);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(FolderVariable), folder);
    env.insert(QString::fromLatin1(BytesVariable), QString::number(bytes));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(info->test_suite_name()),
                                                             QString::fromUtf8(info->name()))});
    const bool ended = child.waitForFinished(240000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << "with files limited to " << bytes << " bytes:\n"
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("1 test from 1 test suite ran")))
        << "the child ran no test:\n" << output.toStdString();
}

} // namespace qvtest
