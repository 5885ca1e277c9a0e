#include "master_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

// The lists are written as they are made (a row kept in a few bytes), so
// this many rows take a few hundred MB at most.
constexpr int kMostRows = 10'000'000;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: gen_master <seed> <rows> <output folder>\n");
        return 2;
    }
    bool seedOk = false, rowsOk = false;
    const quint64 seed = args.at(1).toULongLong(&seedOk);
    const int rows = args.at(2).toInt(&rowsOk);
    if (!seedOk || !rowsOk || rows < 1 || rows > kMostRows) {
        std::fprintf(stderr, "gen_master: the seed must be a whole number and the rows 1 to %d\n", kMostRows);
        return 2;
    }
    if (!QDir().mkpath(args.at(3))) {
        std::fprintf(stderr, "gen_master: cannot create %s\n", qPrintable(args.at(3)));
        return 1;
    }
    QString error;
    if (!GenerateMasterFiles(seed, rows, args.at(3), &error)) {
        std::fprintf(stderr, "gen_master: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
