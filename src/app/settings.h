#pragma once

#include <QString>
#include <array>
#include <cstdint>

// A settings flag is on when it is not 0 (the settings file reads "on" as -1).
// Every flag is read through this one test.
constexpr bool IsOn(int flag) { return flag != 0; }

// Options of the playtest table ([Playtest Window]). Positions and sizes in
// twips; the window's geometry is held in 32 bits.
struct PlaytestOptions {
    int32_t BackgroundColor = 0; // RGB colour of the table
    int16_t CardSize = 0;        // 0 small, 1 medium, 2 large
    QString Player1Name;         // fixed width 15, blank-padded
    QString Player2Name;         // fixed width 15
    QString Player1Deck;         // fixed width 80: deck loaded for player 1
    QString Player2Deck;         // fixed width 80
    int16_t AutoMaximize = 0;    // on/off: the window opens maximised
    int32_t WindowX = 0;
    int32_t WindowY = 0;
    int32_t WindowH = 0;
    int32_t WindowW = 0;
    int32_t Player1X = 0; // player frames on the table
    int32_t Player1Y = 0;
    int32_t Player2X = 0;
    int32_t Player2Y = 0;
};

// Every option of the settings file. On/off fields count as on whenever they
// are not 0. Arrays indexed by database kind (1 Deck, 2 Inventory, 3 Master,
// 4 Language) or by grid (1 top, 2 bottom) leave index 0 unused.
struct SettingsType {
    int16_t Sound = 0;             // beep before each message
    int32_t BottomGridHeight = 0;  // lower grid pane height at start-up (twips)
    int32_t QueryRowLimit = 0;     // the most rows a user's query, filter or find may list
    int16_t AllowEdits = 0;        // -1: the master list may be edited in a grid
    int16_t AutoBackup = 0;
    int16_t PrintNotes = 0;
    int16_t PrintStats = 0;
    int16_t PrintUnderlines = 0;
    int16_t PrintHeader = 0;
    int16_t PrintMargin = 0;
    int16_t DoubleSided = 0;
    int16_t QueryCount = 0;        // saved queries in QueryName/QueryText (0..30)
    int16_t UpdateCardCount = 0;
    int16_t SortDeckDBs = 0;
    std::array<float, 6> ManaAdvice{}; // 1..5 used
    std::array<int16_t, 5> RowHeight{};    // by kind; -1 keeps the grid's own
    int16_t ResizePictures = 0;
    std::array<int16_t, 5> FixedColumns{}; // by kind
    int16_t SearchNameOnly = 0;
    int16_t SearchOnEnterOnly = 0;
    int16_t IniVersion = 0;        // format version of the file as read (0 for none)
    int16_t CountU1AsRare = 0;
    float CardValueFactor = 0;
    int16_t ProxyColor = 0;
    int16_t ProxyMagicFont = 0;
    int16_t ProxiesPerPage = 0;    // 4 or 9
    int16_t ProxySpacing = 0;
    int16_t ProxyTemplate = 0;
    int16_t ProxyEditionSymbols = 0;
    int16_t ListManaFont = 0;
    int16_t ListMagicFont = 0;
    PlaytestOptions Playtest;
    int16_t ViewCardOnTop = 0;
    int16_t ManaCurveOnTop = 0;
    int16_t TradeListBuySell = 0;  // 1 "I Want", 2 "I Have", 3 both
    int16_t ViewCardTab = 0;
    int16_t TruncateText = 0;
    std::array<QString, 3> GridFontName; // by grid
    std::array<int16_t, 3> GridFontSize{};
    int16_t GridMagicFont = 0;
    int16_t GridManaFont = 0;
    std::array<int32_t, 3> ForeColorEven{}; // by grid, RGB
    std::array<int32_t, 3> BackColorEven{};
    std::array<int32_t, 3> ForeColorOdd{};
    std::array<int32_t, 3> BackColorOdd{};
    QString DefaultLanguage;
    int16_t UseCurrencyFormat = 0; // -1 or 0
    int16_t DebugLog = 0;          // -1: write the trace file
    QString PicturePath;
    int16_t SelectOnFind = 0;
    QString PdfFolder;             // folder of the PDF file printed last ("" none yet)
};

// The main window's placement as the settings file keeps it (twips, 32-bit).
// The window copies its own geometry in here before the settings are saved
// and applies it after they are loaded.
struct MainWindowPlacement {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Height = 0;
    int32_t Width = 0;
    int WindowState = 0;          // 0 normal, 1 minimised, 2 maximised
    int32_t LowerPaneHeight = 0;  // current height of the bottom grid's pane
};

// Screen size in twips, used to centre windows whose stored position is -1.
struct ScreenTwips {
    int32_t Width = 15360;  // 1024 pixels at 96 dpi
    int32_t Height = 11520; // 768 pixels at 96 dpi
};

// What the settings file keeps per filter target: SortOrder/SelectFilter per
// target 1..5 (kinds 1..4, 5 the trade list). The slots' paths DBName(1..3, 5)
// are the live ones of SlotState.
struct DatabasePaths {
    std::array<QString, 6> SortOrder;
    std::array<QString, 6> SelectFilter;
};

// Number of saved-query slots (0..30) and of queries the Query menu can show.
constexpr int QuerySlots = 31;
constexpr int MaxQueries = 30;
