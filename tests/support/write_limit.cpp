/*
 * Passes a folder and a byte limit to a child process in two environment variables; the child
 * reads them back and lowers its own file size limit. InLimitedChild sets that limit, so the child
 * must call it before the writes that are to fail.
 */
#include "support/write_limit.h"

#include "support/test_support.h"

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
        // Soft and hard limit are both lowered, so an unprivileged child cannot raise it again.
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(FolderVariable), folder);
    env.insert(QString::fromLatin1(BytesVariable), QString::number(bytes));
    RunTestInChild(env, "with files limited to " + std::to_string(bytes) + " bytes");
}

} // namespace qvtest
