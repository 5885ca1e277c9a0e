#pragma once

#include <cstdint>

// The settings record: one field per key of the settings file.
struct PlaytestSettings {
};

struct SettingsType {
    int16_t Sound = 0;
    PlaytestSettings Playtest;
};
