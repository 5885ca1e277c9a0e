// The settings file reader (quorvane.ini into the settings record).
#include "app/app_state.h"
#include "app/settings_file.h"
#include "fuzz_support.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvfuzz::startApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto state = std::make_unique<AppState>();
    state->AppDir = qvfuzz::workDir();
    {
        QFile f(SettingsFilePath(*state));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    LoadINIFile(*state, [](const QString&, int) {});
    return 0;
}
