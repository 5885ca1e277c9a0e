#pragma once

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

namespace qvfuzz {

// The application the readers expect (fonts and documents need a GUI one),
// offscreen, made once.
inline void startApp()
{
    static int argc = 1;
    static char name[] = "quorvane-fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

// A folder of the run's own, kept until the process ends.
inline const QString& workDir()
{
    static QTemporaryDir dir;
    static const QString path = dir.path() + QLatin1Char('/');
    return path;
}

inline QString text(FuzzedDataProvider& in, size_t maxBytes = 4096)
{
    const std::string s = in.ConsumeRandomLengthString(maxBytes);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

inline QString restText(FuzzedDataProvider& in)
{
    const std::string s = in.ConsumeRemainingBytesAsString();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A broken promise of the reader: stop the run so the input is kept.
#define QV_FUZZ_CHECK(cond)                                                                                           \
    do {                                                                                                              \
        if (!(cond))                                                                                                  \
            std::abort();                                                                                             \
    } while (0)

} // namespace qvfuzz
