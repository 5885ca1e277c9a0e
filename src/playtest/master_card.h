#pragma once

#include <QString>
#include <optional>

class Recordset;

// What the master list holds of a card the player names for a new table
// card: its P/T, its colour as a stored code ("B", "GLD"...) and its picture.
struct MasterCardFacts {
    QString PT;
    QString ColorCode;
    QString Picture;
    bool operator==(const MasterCardFacts&) const = default;
};

// The master row named exactly `name` (letter case included), sought on the
// primary key; nullopt for an empty name or when there is no such row. The
// engine's errors are thrown (VbError).
std::optional<MasterCardFacts> FindMasterCard(Recordset& master, const QString& name);
