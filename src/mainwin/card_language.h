#pragma once

#include "platform/dao/dao_types.h"
#include "platform/dao/database.h"

#include <QList>
#include <QString>

struct AppState;
class Recordset;

// Writes Lang (the language's abbreviation) and LangName (the card's name in
// that language, SetLanguageName) of the rows of `rs`, in the order given.
// The walk ends at a row past the end or one without a base name. All rows
// change or none: one transaction on `db`; a failure cancels the pending
// edit, rolls the rows back and is thrown (VbError). Returns how many rows
// were written.
int SetRowsLanguage(AppState& state, const DatabasePtr& db, Recordset& rs, const QList<Bookmark>& rows,
                    const QString& language);
