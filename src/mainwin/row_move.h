#pragma once

#include "app/database_kinds.h"
#include "platform/dao/dao_types.h"
#include "platform/dao/database.h"

#include <QString>
#include <optional>

// Moves a record of a card file one row up (direction -1) or down (+1) in
// the set's order by exchanging its contents with the neighbour's; Kind
// tells which text fields may hold "" (elsewhere "" is written as Null).
// qtyText, when given, is the Qty of the moved card as its cell shows it.
// Both records are written in one transaction; a failure rolls both back,
// puts the set back on the row and is thrown. Returns the neighbour's
// bookmark (where the card now is), or NoBookmark when the row is at that
// end of the set and nothing moved.
Bookmark MoveRecord(const DatabasePtr& db, const RecordsetPtr& rs, Bookmark row, int direction, DatabaseKind Kind,
                    const std::optional<QString>& qtyText = std::nullopt);
