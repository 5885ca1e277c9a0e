#pragma once

#include <array>
#include <cstdint>

// The settings record: one field per key of the settings file.
struct PlaytestSettings {
};

struct SettingsType {
    int16_t Sound = 0;
    int16_t AutoBackup = 0;
    int16_t SortDeckDBs = 0;
    int16_t AllowEdits = 0;
    int16_t DebugLog = 0;
    // Grid row height per kind (1 to 4) in twips; -1 keeps the grid's own.
    std::array<int16_t, 5> RowHeight{-1, -1, -1, 420, -1};
    PlaytestSettings Playtest;
};
