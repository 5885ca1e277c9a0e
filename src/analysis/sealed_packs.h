#pragma once

#include "app/config_file.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Database;
class RandomSource;

// Sealed-deck practice: random starter and booster packs of an edition,
// dealt from the master list or from a copy of the default inventory. A
// dealt line is a sealed-deck list line: colour code TAB name TAB slot
// letter (R, U, C, or L for a basic land made by the generator) TAB the
// edition code, whole.

// The line dealt for a card a slot lacks.
inline const QString NoMoreCards = QStringLiteral("(no more cards!)");
// A list with more lines than this takes no further pack.
inline constexpr int SealedListLimit = 720;

// The packs on offer, in edition order: "<name> Starter" when the edition's
// starter holds commons, then "<name> Booster" when its booster does.
QStringList SealedPackNames(const std::vector<EditionInfo>& editions, int count);

// The edition (its index) and kind of a pack name; nothing when the name is
// not a pack of a listed edition (names compared exactly).
struct SealedPack {
    int Edition = -1;
    int Kind = StarterPack;
};
std::optional<SealedPack> FindSealedPack(const std::vector<EditionInfo>& editions, int count, const QString& packName);

// Opens one pack of kind `kind` of `edition` from the Cards table of
// `source`, drawing from `random` in a fixed order, so a seeded source deals
// the same pack again. Each dealt line goes to `deal` as it is dealt;
// `afterSlot` runs after each of the four slots. In inventory mode only rows
// with Qty above 0 take part, each card once whatever its rarity weight, and
// each dealt card's rows lose one Qty in `source`. Throws VbError when the
// source cannot be read or written.
void OpenSealedPack(const EditionInfo& edition, int kind, Database& source, bool inventoryMode, RandomSource& random,
                    const std::function<void(const QString&)>& deal, const std::function<void()>& afterSlot = {});
// The same from the master list at `masterPath`, opened read-only through a
// handle of its own that is let go before returning, whatever happens.
void OpenSealedPackFromMaster(const EditionInfo& edition, int kind, const QString& masterPath, RandomSource& random,
                              const std::function<void(const QString&)>& deal,
                              const std::function<void()>& afterSlot = {});

// The list sorted by colour and name: the non-empty lines in ascending order
// of their whole text, case ignored.
QStringList SortSealedList(const QStringList& lines);

// The temporary inventory copy packs are drawn from in inventory mode, in
// the application folder, and its removal (with SQLite's side files).
QString SealedTempInventoryPath(const QString& appDir);
void RemoveSealedTempInventory(const QString& appDir);
// The copy opened for inventory-mode packs (read-write: dealt cards lose Qty
// there). Throws VbError when it cannot be opened.
std::shared_ptr<Database> OpenSealedTempInventory(const QString& appDir);
