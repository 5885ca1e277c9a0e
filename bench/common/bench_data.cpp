/*
 * Makes and caches the benchmarks' master databases, reads the process's memory use, and runs
 * programs as child processes to collect one line of figures. A parent calls RunChild, which
 * starts the same executable with a flag; there ChildTask recovers the task and ChildAnswer prints
 * the tagged reply. RunForAnswer picks that line out of the child's output, and AnswerValue takes
 * single numbers from it. The flag and tag constants are shared by both ends, so the two must
 * change together.
 */
#include "bench_data.h"

#include "card_text_file.h"
#include "master_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

QString GeneratedMaster(int rows)
{
    const QString folder = QStringLiteral(QV_BENCH_DATA_DIR);
    const QString path = QStringLiteral("%1/master-%2.mdb").arg(folder).arg(rows);
    // An existing file is reused by name alone, so after a change to the generator or the schema
    // the old files must be deleted by hand.
    if (QFile::exists(path))
        return path;
    QElapsedTimer t;
    t.start();
    std::fprintf(stderr, "generating a %d-row master list in %s (once) ...\n", rows, qPrintable(folder));
    const QString text = QStringLiteral("%1/text-%2").arg(folder).arg(rows);
    // Built under another name and renamed only when complete, so an interrupted run never leaves
    // a half-filled file that the check above would accept.
    const QString partial = QStringLiteral("%1/master-%2.partial.mdb").arg(folder).arg(rows);
    QDir().mkpath(text);
    // An earlier interrupted run may have left SQLite's side files too; a stale journal must not
    // meet a new database.
    for (const char* end : {"", "-wal", "-shm"})
        QFile::remove(partial + QLatin1String(end));
    QString error;
    const bool ok = GenerateMasterFiles(20261214, rows, text, &error)
                    && WriteCardTextDatabase(text + QStringLiteral("/master.txt"), partial, &error);
    QDir(text).removeRecursively();
    if (!ok || !QFile::rename(partial, path)) {
        std::fprintf(stderr, "master list of %d rows: %s\n", rows, qPrintable(error));
        return {};
    }
    std::fprintf(stderr, "  done in %.1f s\n", t.elapsed() / 1000.0);
    return path;
}

size_t HeapBytes()
{
    // Blocks that malloc maps directly, as it does large ones, are counted apart from the arenas,
    // hence the sum.
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

long ResidentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    // statm counts pages: with 4096-byte pages, 2500 resident pages give 2500 * 4 = 10000 kB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool BenchAtMillion()
{
    // Only presence counts: QV_BENCH_SMALL=0 also turns the million-row runs off.
    return !qEnvironmentVariableIsSet("QV_BENCH_SMALL");
}

bool BenchAtLarge()
{
    return qEnvironmentVariableIsSet("QV_BENCH_LARGE");
}

std::vector<int> BenchRowCounts(int other)
{
    std::vector<int> rows;
    if (other > 0)
        rows.push_back(other);
    rows.push_back(100000);
    if (BenchAtMillion())
        rows.push_back(1000000);
    if (BenchAtLarge())
        rows.push_back(kLargeRows);
    return rows;
}

long PeakResidentKb()
{
    // The high-water mark of this program's own memory (getrusage's
    // ru_maxrss would also count what the parent held when it started us).
    long kb = -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                kb = line.mid(6).trimmed().split(' ').value(0).toLong();
    return kb;
}

namespace {
const QString kChildFlag = QStringLiteral("--qv_child=");
const QString kAnswerTag = QStringLiteral("qv_child:");
} // namespace

QString ChildTask(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(kChildFlag))
            return a.mid(kChildFlag.size());
    }
    return {};
}

void ChildAnswer(const QString& answer)
{
    std::printf("%s%s\n", qPrintable(kAnswerTag), qPrintable(answer));
    std::fflush(stdout);
}

QString RunChild(const QString& task)
{
    // applicationFilePath needs a live QCoreApplication, so main must create one first.
    return RunForAnswer(QCoreApplication::applicationFilePath(), {kChildFlag + task});
}

QString RunForAnswer(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    // Waits without a time limit. A non-zero exit discards even an answer already printed.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s %s did not run to its end\n", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))));
        return {};
    }
    for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(kAnswerTag))
            return line.mid(kAnswerTag.size()).trimmed();
    std::fprintf(stderr, "%s %s gave no answer\n", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))));
    return {};
}

double AnswerValue(const QString& answer, const QString& name)
{
    for (const QString& piece : answer.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (piece.startsWith(name + QLatin1Char('=')))
            return piece.mid(name.size() + 1).toDouble();
    return -1;
}
