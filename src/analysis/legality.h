#pragma once

#include "analysis/deck_tools.h"
#include "app/config_file.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class Database;

// The four tournament formats of the legality check (1 to 4: the position
// of the chosen item plus one).
struct LegalityFormatInfo {
    QString Item;        // "Type I", "Type II", "Type 1.5", "Extended"
    QString Heading;     // the first line of the check
    QString Restricted;  // marker of a restricted card; "" when the format has none
    QString Banned;      // the format's own banned marker
    uint8_t EditionBit;  // the edition flag of the legal editions
    bool NeedsMaster;    // refused without a master list
};
// Format 1 to 4; anything else gives format 1.
const LegalityFormatInfo& LegalityFormatOf(int format);
QStringList LegalityFormatItems();

// The codes of the editions (in table order) whose flags have `bit`.
QStringList LegalEditionCodes(const std::vector<EditionInfo>& editions, int count, uint8_t bit);
// The codes each between single quotes, joined by ", ": "'A', 'B'".
QString LegalEditionsText(const QStringList& codes);
// The editions line of the check: one line when the list has at most 60
// characters; otherwise broken after the first blank among its characters 50
// to 60, else after the last blank before character 50, else after character
// 60, the rest on a second line behind eight blanks.
QStringList LegalEditionsLines(const QString& listText);

// Basic lands: the five names and every name beginning "Snow-Covered".
bool IsBasicLand(const QString& baseName);

// Whether a card (by base name) has a printing in one of the legal editions.
// May throw VbError (the check then ends with an error line).
using PrintingLookup = std::function<bool(const QString& baseName)>;

struct LegalityResult {
    QStringList Lines;    // the lines after the heading, the verdict (or the error line) last
    bool Illegal = false;
    bool Failed = false;  // an error line ended the check
};

// The rules of one format on a deck's copies, in order: at least 60 main-deck
// copies; a sideboard of 0 or 15; at most 4 copies of a card (main deck and
// sideboard together) other than basic lands; at most 1 of a restricted
// card; no banned card ("X Pts.", "Ante" or the format's own marker in the
// master list's Tourney text); the editions line; every card printed in a
// legal edition. A card reported once is not reported again by the rules
// that follow until another card is reported.
LegalityResult CheckDeckLegality(int format, const std::vector<DeckCopy>& copies, const QStringList& legalCodes,
                                 const PrintingLookup& printed);

// Whether the master list holds a card of that base name in one of the
// editions, leaving out names that end in "(6x9)". The name is matched as
// written (bound, its pattern characters escaped). Throws VbError when the
// list of editions is empty or the query fails.
bool HasLegalPrinting(Database& master, const QString& baseName, const QStringList& codes);
