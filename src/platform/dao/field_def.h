#pragma once

#include "platform/dao/dao_types.h"

#include <QString>
#include <QVariant>

// One field of a table definition: what a table is created with and what
// inspecting an existing table gives back.
struct FieldDef {
    QString Name;
    FieldType Type = FieldType::Text;
    int Size = 0;                // characters for Text; 8 for Currency; 0 = type's own size
    bool AllowZeroLength = false; // Text/Memo: "" may be stored
    bool Required = false;       // Null refused
    QVariant DefaultValue;       // null QVariant = no default

    static FieldDef Text(const QString& name, int size, bool allowZeroLength = true)
    {
        return FieldDef{name, FieldType::Text, size, allowZeroLength, false, {}};
    }
    static FieldDef Memo(const QString& name, bool allowZeroLength = true)
    {
        return FieldDef{name, FieldType::Memo, 0, allowZeroLength, false, {}};
    }
    static FieldDef Integer(const QString& name) { return FieldDef{name, FieldType::Integer, 2, false, false, {}}; }
    static FieldDef Long(const QString& name) { return FieldDef{name, FieldType::Long, 4, false, false, {}}; }
    static FieldDef Currency(const QString& name) { return FieldDef{name, FieldType::Currency, 8, false, false, {}}; }
    static FieldDef Date(const QString& name) { return FieldDef{name, FieldType::Date, 8, false, false, {}}; }
    static FieldDef Double(const QString& name) { return FieldDef{name, FieldType::Double, 8, false, false, {}}; }
};
