#pragma once

#include <QString>
#include <QtGlobal>

namespace qvtest {

// Writes made to fail as a disk that fills makes them fail. The parent test
// prepares a folder and calls RunWithFilesLimited: the running test runs
// again in a child process of its program in which no file may grow past
// `bytes` (RLIMIT_FSIZE: a write past it is refused, EFBIG), and the child's
// failures fail this test. In the child InLimitedChild is true (the limit is
// set by then) and LimitedChildFolder names the folder the parent made (the
// child cannot write much itself).
//
//     if (!qvtest::InLimitedChild()) {
//         ... make the folder's files ...
//         qvtest::RunWithFilesLimited(4096, dir.path());
//         ... check the folder ...
//         return;
//     }
//     ... the work whose writes fail, in LimitedChildFolder() ...
bool InLimitedChild();
QString LimitedChildFolder();
void RunWithFilesLimited(qint64 bytes, const QString& folder);

} // namespace qvtest
