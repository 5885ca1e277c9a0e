// The configuration file (QUORVANE.CFG): editions, languages, colours.
#include "app/app_state.h"
#include "app/config_file.h"
#include "fuzz_support.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvfuzz::startApp();
    QDir().mkpath(qvfuzz::workDir() + QStringLiteral("data"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = qvfuzz::workDir() + QStringLiteral("data/QUORVANE.CFG");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    auto state = std::make_unique<AppState>();
    state->AppDir = qvfuzz::workDir();
    int messages = 0;
    LoadQuorvaneCFGFile(*state, [&](const QString&, int) { ++messages; });

    // One line split into fields, as the reader does.
    QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(std::min<size_t>(size, 512)));
    std::vector<QString> fields;
    const int16_t n = SplitFields(line, 12, fields);
    QV_FUZZ_CHECK(n >= 0 && n <= 12 && fields.size() >= 12);
    return 0;
}
