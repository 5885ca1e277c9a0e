#pragma once

#include "platform/dao/recordset.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// One cell a grid's model hands to its store: a field of a row of the set the
// grid shows, or the first field of a new row (the grid's add line).
struct CellWrite {
    // The set the grid shows (its data control's dynaset).
    RecordsetPtr Rows;
    // The row written; NoBookmark for a new row.
    Bookmark Row = NoBookmark;
    bool NewRow = false;
    // The field's index in Rows, and the value to store in it (Null clears it).
    int Field = -1;
    QVariant Value;
    // Asked once the value is set, before the row is stored (the data
    // control's Validate event); false keeps the row from being stored.
    std::function<bool()> ValidateUpdate;
};

// How a cell write ended: stored (Row: the row's bookmark), kept out by the
// Validate step (nothing stored, nothing to tell), or refused by the engine
// (its error number and text; nothing stored).
struct CellWritten {
    bool Stored = false;
    Bookmark Row = NoBookmark;
    int ErrorNumber = 0;
    QString Description;

    static CellWritten StoredAt(Bookmark row) { return {true, row, 0, {}}; }
    static CellWritten KeptOut() { return {}; }
    static CellWritten Failed(int number, const QString& description) { return {false, NoBookmark, number, description}; }
};

// Where a grid's model writes the cells the user edits. The program's grids
// write through their grid slot.
class CellStore {
public:
    virtual ~CellStore() = default;
    [[nodiscard]] virtual CellWritten Write(const CellWrite& cell) = 0;
};

// The answer of a grid's before-update handler: the value to store (the one
// typed, or another: a cleared number becomes Null), or none to keep the cell
// unstored.
using CellUpdate = std::optional<QVariant>;
using BeforeCellUpdate = std::function<CellUpdate(int column, const QVariant& oldValue, const QVariant& newValue)>;
