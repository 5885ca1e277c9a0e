#pragma once

#include "app/database_kinds.h"
#include "mainwin/grid_logic.h"
#include "platform/dao/dao_types.h"
#include "platform/grid/cell_store.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

class Recordset;

// Row edits a grid's events make on its record set (the set the grid is
// bound to, rows by bookmark).

// Cancels a pending edit or new row of `rs` on a failure path; a failure of
// the cancel itself goes to the trace file as `doing`, and is not told: the
// failure that led here is.
void CancelPendingEdit(Recordset& rs, const char* doing) noexcept;

// Asked before an edited row is stored; false keeps the edit from being
// stored (the grid's data control asks its validator here).
using RowValidator = std::function<bool()>;

// Writes one field of the row at `row` of `rs` through the grid's store (its
// grid slot, which writes every cell of the grid). Returns false when
// `validate` refused the write (nothing stored). An engine error cancels the
// edit, so the set is left with no edit pending, and is thrown.
bool StoreRowField(CellStore& store, const RecordsetPtr& rs, Bookmark row, const QString& field, const QVariant& value,
                   const RowValidator& validate);

// Whether the row at `row` is an empty one: no Name and no value in `field`.
bool RowIsEmpty(Recordset& rs, Bookmark row, const QString& field);

// One +1/-1 step of a numeric field of the row at `row` in a file of kind
// `kind` (StepQuantity's rules), stored as StoreRowField stores.
struct RowStep {
    QtyStep Step;
    bool Stored = false; // false: the validator refused it
};
RowStep StepRowField(CellStore& store, const RecordsetPtr& rs, Bookmark row, const QString& field, DatabaseKind kind,
                     int step, const RowValidator& validate);
