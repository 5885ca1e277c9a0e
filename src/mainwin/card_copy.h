#pragma once

#include "app/database_kinds.h"
#include "platform/dao/dao_types.h"
#include "platform/dao/database.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct AppState;
class CommandQuestions;

// What to copy: rows of a source set, by bookmark in the order chosen, into
// a target set on its open file.
struct CardCopyRequest {
    RecordsetPtr Source;
    DatabaseKind SourceKind = DatabaseKind::None;
    std::vector<Bookmark> Rows;
    RecordsetPtr Target;
    DatabasePtr TargetDatabase;
    DatabaseKind TargetKind = DatabaseKind::None;
    // The field each of the target's leading fields is filled from (the
    // target grid's columns); "" or missing: the target field's own name.
    QStringList TargetFields;
};

// What a copy did.
struct CardCopyResult {
    int32_t Added = 0;               // cards added (a row's Qty for decks and inventories)
    Bookmark LastHandled = NoBookmark;
    QStringList Refused;             // the first values a target field could not take
    int RefusedCount = 0;
};

// The card-copy rules: a card equal to the target's last row (name, edition
// and rarity) raises that row's Qty in a deck or inventory; any other becomes
// a new row filled from the source row, completed from the master list
// (Value "0" when empty, Seq from the master list) and set up by the target's
// kind (Qty, the default language's name). A card already in a master or
// language file (duplicate key) is told through questions and left out; the
// copy goes on with the next row. All rows are written in one transaction:
// any other failure rolls the copy back and is thrown.
CardCopyResult CopyCards(AppState& state, CommandQuestions& questions, const CardCopyRequest& request);

// The message listing values left out, "" when none.
QString RefusedValuesText(const CardCopyResult& result);
