#pragma once

#include "app/print_format.h"
#include "app/settings.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct AppState;
class CommandQuestions;
struct SettingKey;

// The pages of the Options dialog, in the order of its tab strip.
enum SetupPage : int {
    GeneralPage = 0,
    PrintPage = 1,
    DatabasePage = 2,
    StatisticsPage = 3,
    PrintFormatPage = 4,
    PlayTestPage = 5,
    EditionsPage = 6,
    GridsPage = 7,
};

// A check box of the General, Print or Grids page and the settings key whose
// field it shows.
struct SetupCheck {
    const char* Control;
    const char* Caption;
    SetupPage Page;
    const char* Key;
};
const std::vector<SetupCheck>& SetupChecks();

// A value the dialog cannot store: the page and control to correct and what
// to tell the user.
struct SetupProblem {
    SetupPage Page = GeneralPage;
    QString Control;
    QString Message;
};

// What OK does beyond the settings record: the windows it affects.
struct SetupEffects {
    // Saves both grids' column layouts, applies fonts and row colours and
    // builds the columns of the grids that hold a database.
    std::function<void()> ReapplyGrids;
    // The card view and the mana curve window, when open, stay on top or not.
    std::function<void(bool onTop)> SetViewCardOnTop;
    std::function<void(bool onTop)> SetManaCurveOnTop;
    // DBName(5) changed: the Trade List print item follows it.
    std::function<void()> TradeListItemChanged;
};

// What OK does with the database slots 1 to 3 (the grids and the master list).
enum class SlotAction { Keep, Close, Load };
struct SlotStep {
    int Slot = 0;
    SlotAction Action = SlotAction::Keep;
    QString Path;      // Load: the file; Close: the file closed
    QString Message;   // shown before the step ("" for none)
    int Style = 0;
};
struct SlotPlan {
    std::vector<SlotStep> Steps;  // in order: closes and checks of slots 1..3, then loads
    bool Loading = false;         // "Loading New Database(s)" is shown before the loads
};
// The decision for the boxes of slots 1..3 against the slots' paths (index 0
// unused); `exists` tells whether a file is there.
SlotPlan PlanDatabaseSlots(const std::array<QString, 4>& current, const std::array<QString, 4>& boxes,
                           const std::function<bool(const QString&)>& exists);

// The Options dialog's working state, without windows: loaded from the
// program's state, edited by the pages, checked whole and then applied. The
// settings record is a copy (Record) read and written through the settings
// key table; nothing shared changes before Apply.
class SetupModel {
public:
    explicit SetupModel(const AppState& state);

    // --- Working copies ----------------------------------------------------------
    SettingsType Record;
    // Stored values the dialog found outside the table's limits and brought
    // back inside on loading ("Settings.Playtest.CardSize" ...).
    QStringList Corrected;

    // General page
    QString PriceConvBox;
    QStringList Languages;  // the configured languages, in order
    QString LangCombo;      // the combo's text
    QString PicturePath;
    // Database page: 1 top grid, 2 bottom grid, 3 master list, 4 default inventory.
    std::array<QString, 5> SetupDBName;
    // Statistics page: CastingCost(0..3), Mana(0..2) as typed.
    std::array<QString, 4> CastingCost;
    std::array<QString, 3> Mana;
    // Print page: optedition(0) chosen (edition symbols).
    bool EditionSymbols = true;
    // Trade list
    QString SetupTradeListSortOrder;
    QString SetupTradeListFilter;
    int16_t SetupTradeListBuySell = 3;
    // Play Test page: the boxes as shown (trimmed).
    std::array<QString, 3> PlayerName;
    std::array<QString, 3> PlayerDeck;
    // Print Format page
    PrintFormatType SetupPrintFormats;
    int PFKind = 0; // 0 none chosen, 1..4
    // Editions page
    QStringList EditionsList;
    int EditionSelected = 0;
    int EditionLimit = 999;
    // Grids page
    bool GridSettingsChanged = false;
    int GridColorEntry = 0; // 0 top even, 1 top odd, 2 bottom even, 3 bottom odd

    // --- Check boxes -------------------------------------------------------------
    bool Checked(const QString& control) const;
    void SetChecked(const QString& control, bool on);

    // --- General and Statistics pages ------------------------------------------
    // The factor box on leaving it: below 0.1 "0.1", above 1000 "1000".
    void PriceConvBox_LostFocus();
    // Typing into a casting-cost box: its mirror follows (0 and 1, 2 and 3).
    void CastingCost_Change(int index, const QString& text);
    // Leaving a casting-cost box: above 5 becomes "5"; the second limit stays
    // above the first.
    void CastingCost_LostFocus(int index);
    // Leaving a mana box: outside 1..99 becomes "33.33".
    void Mana_LostFocus(int index);
    // The picture folder as OK stores it: with a closing "/".
    static QString PicturePathStored(const QString& box);

    // --- Print Format page -----------------------------------------------------------
    struct WidthRow {
        QString Field;
        int AsciiWidth = 0;
        int PrinterWidth = 0;
    };
    std::vector<WidthRow> WidthRows(int kind) const;
    // Stores an edited cell (column 1 "ASCII Width", 2 "Printer Width"); false
    // when the value is refused (the working copy keeps the old one).
    bool EditWidth(int kind, int row, int column, const QString& text);
    // The columns box on leaving it: the corrected text (1..6), stored into
    // the chosen kind. Nothing without a kind.
    QString NumColumns_LostFocus(const QString& text);
    void SetOrientation(int kind, bool landscape);
    // The Check Widths report of the kind.
    QString CheckWidthsText(int kind) const;
    void RestoreDefaults(int kind);
    QString PrintFontCaption(int kind) const;
    void SetPrintFont(int kind, const QString& name, double size);

    // --- Editions page ------------------------------------------------------------------
    void SelectEdition(int index);
    QString EditionName() const { return editionName_; }
    QString EditionAbbr() const { return editionAbbr_; }
    void SetEditionName(const QString& text);
    void SetEditionAbbr(const QString& text);
    // false (nothing changed) when the list is full.
    bool AddEdition();
    void DeleteEdition();
    // The dragged entry moves to the target position and is selected.
    void MoveEdition(int from, int to);

    // --- Grids page ------------------------------------------------------------------------
    QString GridFontCaption(int grid) const;
    // The font dialog's answer (also after Cancel: the font it was opened with).
    void SetGridFont(int grid, const QString& name, double size);
    // The colour of the chosen entry's row: foreground or background.
    int32_t RowColour(bool foreground) const;
    void SetRowColour(bool foreground, int32_t colour);
    // The two sample labels of the chosen entry's grid: text colour,
    // background, caption (even row first).
    struct Sample {
        int32_t Fore = 0;
        int32_t Back = 0;
        QString Caption;
    };
    std::array<Sample, 2> GridColorSamples() const;
    // A grid switch was clicked (counts as a change even when set back).
    void GridSwitch_Click(const QString& control, bool on);

    // --- Trade list ---------------------------------------------------------------------------
    // Runs the trade-list filter dialog (`showFilter`, true after OK) over the
    // working copies: the program's trade-list settings are lent to it and
    // given back; what the dialog stored becomes the working copy.
    void TradeListSort(AppState& state, const std::function<bool()>& showFilter);

    // --- OK -----------------------------------------------------------------------------------
    // Every page is checked before anything is applied.
    std::optional<SetupProblem> Validate() const;
    // Applies the pages in their fixed order (the caller has validated), then
    // the database slots. Throws on a failure of a step before the slots. The
    // slots' notices ("Loading New Database(s)", "Closing Database: ...") and
    // a load that fails (the next slot goes on) are told through questions.
    void Apply(AppState& state, CommandQuestions& questions, const SetupEffects& effects);

    // The row in EditionDefs where the user editions begin.
    static int FirstUserEditionRow(const AppState& state);

private:
    void Load(const AppState& state);
    void CopyKey(const QString& name, AppState& state) const;
    void ApplyUserEditions(AppState& state) const;
    void ApplyDatabaseSlots(AppState& state, CommandQuestions& questions) const;
    QString editionName_;
    QString editionAbbr_;
    std::array<QString, 5> stateDBName_;
};

// One entry of the Editions list split at its first tab, both parts trimmed.
std::pair<QString, QString> SplitUserEdition(const QString& entry);
