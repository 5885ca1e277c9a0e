#pragma once

#include "platform/dao/field_def.h"
#include "platform/dao/index_def.h"

#include <QDateTime>
#include <QList>
#include <QString>

// A table definition: built by the program to create a table, or read back
// from a database (Database::TableDef) to inspect one.
struct TableDef {
    QString Name;
    QList<FieldDef> Fields;    // in the table's field order
    QList<IndexDef> Indexes;
    QDateTime DateCreated;     // read back only; set when the table is created

    TableDef() = default;
    explicit TableDef(const QString& name) : Name(name) {}

    TableDef& Append(const FieldDef& f) { Fields.append(f); return *this; }
    TableDef& Append(const IndexDef& i) { Indexes.append(i); return *this; }

    // Position of a field (case-insensitive), -1 when missing.
    int FieldIndex(const QString& name) const;
    // The field of that name; VbError 3265 when missing.
    const FieldDef& Field(const QString& name) const;
    // The field at a position; VbError 3265 when out of range.
    const FieldDef& Field(int position) const;
    // The index of that name (case-insensitive); VbError 3265 when missing.
    const IndexDef& Index(const QString& name) const;
    bool HasIndex(const QString& name) const;
};
