#pragma once

#include "app/column_layout.h"
#include "app/config_file.h"
#include "app/find_state.h"
#include "app/print_format.h"
#include "app/settings.h"
#include "app/slot_state.h"
#include "app/trace_log.h"
#include "platform/dao/recordset.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ChangeHistory;
class RandomSource;
class UiServices;
struct StatisticsState;

// The program's shared state: one object, created in main() (or by a test) and
// handed to every window and to the logic that needs it.
struct AppState {
    // The application folder, always ending in "/".
    QString AppDir;

    // Interaction with the user: messages, choosers, progress, event pump.
    UiServices* Ui = nullptr;

    // The trace file "Debug.Log", open while tracing is on.
    TraceLog Trace;

    // Settings file.
    SettingsType Settings;
    // Saved queries 0..30 (Settings.QueryCount of them in use, at most 30).
    std::array<QString, QuerySlots> QueryName;
    std::array<QString, QuerySlots> QueryText;
    // The Find dialog's remembered input and the criteria of the last
    // successful find (one for both grids), for the program's run.
    FindStateType FindState;
    QString FindCriteria;
    // The database kind FindCriteria was made for (0 none): FindNext on a grid
    // of another kind builds the criteria again for that kind.
    DatabaseKind FindCriteriaKind = DatabaseKind::None;
    // Recent files 1..5, newest first ("" for an empty place; index 0 unused).
    std::array<QString, 6> RecentFiles;
    // Main window placement and lower pane height, as stored in the settings file.
    MainWindowPlacement MainPlacement;
    // Size of the screen the windows are centred on.
    ScreenTwips Screen;
    // Sort orders and filters that the settings file keeps per kind.
    DatabasePaths Paths;
    // Grid column layouts per kind 1..4.
    ColumnSettingsType ColumnSettings;
    // Print formats in force.
    PrintFormatType PrintFormats;
    // The rows and panes of the last statistics report; made at first use by
    // StatisticsOf (analysis/statistics_report.h), which is how it is read.
    std::shared_ptr<StatisticsState> Statistics;
    // The undo history of the open files; made at start-up by HistoryOf
    // (history/change_history.h), which starts the recording of every
    // command's changes.
    std::shared_ptr<ChangeHistory> History;
    // Messages raised while no window can show them yet (prompt, style).
    QList<QPair<QString, int>> StartupMessages;
    // The shipped files the first start could not copy into AppDir (its one
    // message tells of them): a start-up step that misses one of them says
    // nothing more of it (ShippedFileNotCopied, app/first_start.h).
    QStringList UncopiedShippedFiles;
    // The master list is the sample the program ships, copied by this start:
    // the main window says which command reads every printing, until an
    // import of card data replaces it.
    bool MasterIsSample = false;

    // Configuration file tables.
    std::vector<EditionInfo> EditionDefs = std::vector<EditionInfo>(EditionDefsSize);
    int EditionCount = 0;
    std::vector<LanguageInfo> LanguageDefs = std::vector<LanguageInfo>(LanguageDefsSize);
    int LanguageCount = 0;
    // Colour scheme rows 1..8 (index 0 unused).
    std::array<ColorScheme, ColorSchemeRows + 1> ColorSchemes{};

    // Database slots.
    SlotState Slots;

    // -1 when the card-name font ("Goudy Medieval") or the mana-symbol font
    // ("MagicSymbols") was registered at start-up, else 0.
    int16_t NameFontInstalled = 0;
    int16_t SymbolFontInstalled = 0;
    // The program's help file.
    QString HelpFile;
    // The program's random numbers (ProgramRandom makes it at first use; a
    // test sets its own).
    std::shared_ptr<RandomSource> Random;
    // Milliseconds of a steady clock, which paces the progress box's redraws
    // (ProgressTicker) and the start-up window (SteadyNowMs); unset: the
    // system's. A test sets its own to make time pass as it wants.
    std::function<int64_t()> SteadyMs;
};
