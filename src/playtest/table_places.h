#pragma once

#include <QRect>
#include <QSize>
#include <vector>

// Where the cards in play lie on a table of the size `room`, given where
// each was put (`wanted`, pixels of the table). A card the table holds at
// its place stays there. A card that stands out past an edge moves in by as
// much as it stands out and pushes in the cards it reaches in its row or
// column, as a wall moved in would, so they keep their order. A card that
// would still lie over another more than it did at their places (a row
// longer than the table) goes to the nearest free place instead; a table
// with no free place left keeps it where it was pushed.
std::vector<QPoint> PlacesOnTable(const std::vector<QRect>& wanted, QSize room);
