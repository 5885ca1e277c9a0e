#pragma once

#include <QString>
#include <cstdint>

// One edition of the configuration file or of the settings file.
struct EditionInfo {
    QString Name;
    QString Abbr;
};

// One language of the configuration file.
struct LanguageInfo {
    QString Name;
    QString Abbr;
};

// One row of eight card colours (red + 256 * green + 65536 * blue).
struct ColorScheme {
    int32_t Red = 0;
    int32_t Blue = 0;
    int32_t Black = 0;
    int32_t Green = 0;
    int32_t Artifact = 0;
    int32_t Land = 0;
    int32_t White = 0;
    int32_t Gold = 0;
};
