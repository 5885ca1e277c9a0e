#pragma once

#include <QString>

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
