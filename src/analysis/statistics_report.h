#pragma once

#include "app/database_kinds.h"
#include "app/config_file.h"
#include "app/outcome.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

struct AppState;
class GridSlot;
class Recordset;

// Rows the statistics report keeps at least (0..40); more are added when a
// selection has more editions than fit.
constexpr int StatisticsRowCount = 41;

// The six panes of the statistics window, as RTF text.
struct StatsPanes {
    QString rtbstats;   // counts, worth, points, mana advice, trade columns
    QString rtbcolor;   // colour breakdown
    QString rtbtype;    // type breakdown
    QString rtbrarity;  // rarity and finish breakdown
    QString rtbedition; // cards by edition
    QString rtbcc;      // average casting cost (decks)

    bool operator==(const StatsPanes&) const = default;
};

// What the report of one selection says: its rows (label and value; a value's
// pieces separated by TAB) and its panes.
struct StatisticsReport {
    QStringList Label;
    QStringList Value;
    StatsPanes Panes;
    // Copies in the selection: the sum of Qty (decks, inventories) or the rows (master).
    qint64 CardCopies = 0;

    int LastRow() const { return int(Label.size()) - 1; }
};

// The settings and tables the report reads.
struct StatsOptions {
    DatabaseKind Kind = DatabaseKind::None; // a deck, an inventory or the master list
    bool CountU1AsRare = true;
    bool UseCurrencyFormat = true;
    std::array<float, 6> ManaAdvice{0, 2.0f, 3.0f, 33.333332f, 40.0f, 45.0f}; // 1..5 used
    const std::vector<EditionInfo>* Editions = nullptr;
    int EditionCount = 0;
};

// The statistics of every record of `rs` (from its first row to its end).
// Deck rows count per the deck rule: Qty is every copy, Sideboard those of
// them in the sideboard; the main deck is max(0, Qty - Sideboard). Throws
// VbError for a missing field, a value out of range or a division by zero
// in the mana advice.
StatisticsReport ComputeStats(Recordset& rs, const StatsOptions& options);

// The statistics of every row of `source` (a table name or SELECT) in the
// database `file`, opened read-only on a connection of its own and walked
// once from front to back. Throws as ComputeStats, and VbError when the file
// or the source cannot be read.
StatisticsReport StatsOfSource(const QString& file, const QString& source, const StatsOptions& options);

// The statistics rows and panes the last report left (shared by the
// statistics window, the card-list printout and the Query menu).
struct StatisticsState {
    std::vector<QString> StatisticsLabel = std::vector<QString>(StatisticsRowCount);
    std::vector<QString> StatisticsValue = std::vector<QString>(StatisticsRowCount);
    StatsPanes Panes;
};

// The statistics of the state (made empty at first use); read-only, an
// empty report until one was made.
StatisticsState& StatisticsOf(AppState& state);
const StatisticsState& StatisticsOf(const AppState& state);

// How the report of a grid ended: the last row it wrote (0 when none) and the
// outcome the window tells.
struct GridStats {
    int16_t LastRow = 0;
    Outcome End;
};

// The report of the grid's current selection (its own connection to the
// grid's file, the grid's record source). Writes rows 0..n of
// StatisticsOf(state) (more rows when needed) and its panes, refreshes the
// grid's card-count label and returns n. Returns 0 when the grid holds no
// database (refused: "There is no database defined"), a language database
// (nothing to tell), or after an error (failed: "Get Stats Error" and the
// description); the caller tells the outcome.
GridStats StatsOfGrid(AppState& state, GridSlot& grid);

// Number texts of the report.
namespace statstext {
QString Spaced(qint64 n);                 // " 60", "-3"
QString Standard(double x);               // two decimals, grouped: "1,234.50"
QString OneDecimal(double x);             // "##.0": ".5", "40.0"
QString GeneralMoney(qint64 tenThousandths); // "12.5", "3", "0.0125"
QString CurrencyMoney(qint64 tenThousandths);
} // namespace statstext
