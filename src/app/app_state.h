#pragma once

#include "app/config_file.h"
#include "app/settings.h"
#include "db/recent_files.h"
#include "db/slots.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class UiServices;

// The program's shared state: one object, created in main() (or by a test) and
// handed to every window and to the logic that needs it.
struct AppState {
    // The application folder, always ending in "/".
    QString AppDir;

    // Interaction with the user: messages, choosers, progress, event pump.
    UiServices* Ui = nullptr;

    // Answer of the last question asked through ShowMessage (6 Yes, 7 No, 4 Retry, 2 Cancel).
    int16_t MsgBoxResult = 0;
    // 0 go on, -1 the user asked a long operation to stop.
    int16_t CancelRequested = 0;

    // Settings file.
    SettingsType Settings;

    // Configuration file tables.
    std::vector<EditionInfo> EditionDefs;
    int EditionCount = 0;
    std::vector<LanguageInfo> LanguageDefs;
    int LanguageCount = 0;
    // Colour rows 1 to 8 (row 0 unused).
    std::array<ColorScheme, 9> ColorSchemes{};

    // Messages shown by the database code until the shared message box is in.
    struct DbMessage {
        QString Prompt;
        int Style = 0;
    };
    std::vector<DbMessage> DbMessages;

    // Database slots.
    SlotState Slots;

    // Per filter target (1 to 4 the kinds, 5 the trade list): sort list and filter.
    std::array<QString, 7> SortOrder;
    std::array<QString, 7> SelectFilter;
    // The filter target the filter dialog edits next.
    int16_t FilterKind = 0;

    // The File menu's recent-files items.
    RecentFileList RecentFiles;

    // The grid the next dialog acts on, and the grid activated last.
    int CurGrid = 1;
    int ActiveGrid = 1;
};
