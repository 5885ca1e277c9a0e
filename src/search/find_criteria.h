#pragma once

#include "app/database_kinds.h"
#include "app/find_state.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

constexpr int FindTextLength = 60;

// One field box of the Find dialog for a database kind.
struct FindFieldBox {
    QString Caption;
    bool Enabled = true;
};

// The ten field boxes for a database kind (1 Deck, 2 Inventory, 3 Master,
// 4 Language): their captions and whether they are enabled. Any other kind
// keeps the design captions, all enabled.
std::array<FindFieldBox, FindFieldCount> FindFieldBoxes(DatabaseKind kind);

// What a checked box adds to the searched text: "[caption] & ", except box 5
// (Misc), which searches [Tourney] in decks, [Misc] in inventories, [Misc]
// and [Tourney] in master lists and [Portuguese] in language files.
QString FindFieldTerm(DatabaseKind kind, int box);

// The box values the dialog shows when it opens: the remembered value of an
// enabled box, 0 for a disabled one.
std::array<int16_t, FindFieldCount> FindDialogChecks(const FindStateType& state, DatabaseKind kind);

// True when at least one enabled box is checked.
bool AnyFindFieldChecked(DatabaseKind kind, const std::array<int16_t, FindFieldCount>& checks);

// The criteria of a search: the checked fields' values concatenated with a
// blank after them, compared with Like to "*text*" for each text that is not
// empty after trimming, two texts joined by the AND/OR word; with both texts
// empty, the rows whose checked fields are all empty. The texts reach the
// criteria as quoted literals (a quote in them is doubled and matches
// itself); "*", "?" and "#" in them act as Like wildcards, "[" matches
// itself (as it cannot be typed, a pasted one is no class). Boxes that are
// disabled for the kind are left out. "" when no box is checked.
QString BuildFindCriteria(DatabaseKind kind, const std::array<int16_t, FindFieldCount>& checks, const QString& text1,
                          const QString& text2, const QString& andOr);

// Stores what a search used: the box values, the texts as typed cut to 60
// characters, the AND/OR caption.
void StoreFindState(FindStateType& state, const std::array<int16_t, FindFieldCount>& checks, const QString& text1,
                    const QString& text2, const QString& andOr);

// The next caption of the AND/OR button: "AND" -> "OR", anything else -> "AND".
QString NextFindAndOr(const QString& caption);

// Keys the search boxes refuse: the apostrophe, "[" and the double quote.
bool FindKeyRefused(QChar key);

// The 51 suggestions of both search boxes, in list order.
const QStringList& FindSuggestions();
