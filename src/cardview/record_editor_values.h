#pragma once

#include "platform/dao/field_def.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Recordset;

// What the record editor does with the text typed for one field.
struct EditFieldValue {
    bool Write = false; // false: the field keeps its value
    QVariant Value;     // a null QVariant stores Null
};

// The text a box shows for a field's value (Null as "").
QString EditBoxText(const QVariant& value);

// The stored value for a typed text, by the field's type:
//  Integer  - the text's leading number rounded half to even (VbError 6 when
//             too large); Currency - the leading number with its fraction.
//             A 0 into a field that holds Null leaves it Null.
//  Text     - cut to the field's size, then its stored form (NormalizeFieldValue).
//  Memo     - as typed.
//  A Text or Memo field that takes no empty string gets Null for "".
//  Other types are not written.
EditFieldValue ConvertEditText(const FieldDef& field, const QString& text, const QVariant& current);

// Stores the typed texts (one per field, in field order) into the current
// record of rs, or into a new record when create is true. All or nothing:
// the first field or update that fails cancels the edit and its VbError is
// passed on, with no field of the record changed.
void SaveCardRecord(Recordset& rs, const QList<FieldDef>& fields, const QStringList& texts, bool create);
