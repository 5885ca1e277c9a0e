#pragma once

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb_error.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace daotest {

// A master-like Cards table: the fields a card list needs, primary key on
// (Name, Edition) unless told otherwise.
inline TableDef cardsDef(bool primary = true, bool unique = false)
{
    TableDef t(QStringLiteral("Cards"));
    t.Append(FieldDef::Text("Name", 40, false))
        .Append(FieldDef::Text("Color", 3))
        .Append(FieldDef::Text("Rarity", 2))
        .Append(FieldDef::Text("Edition", 10))
        .Append(FieldDef::Text("P/T", 8))
        .Append(FieldDef::Currency("Value"))
        .Append(FieldDef::Text("Type", 50))
        .Append(FieldDef::Memo("Text"))
        .Append(FieldDef::Integer("Qty"))
        .Append(FieldDef::Text("PrintFormat", 8, false));
    if (primary || unique)
        t.Append(IndexDef{QStringLiteral("PrimaryKey"), QStringLiteral("Name;Edition"), primary, unique});
    return t;
}

// The rowids a query gives (its first column), read straight from SQLite.
inline QList<qint64> sqliteRowids(const QString& path, const QString& sql)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(qPrintable(path), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, qPrintable(sql), -1, &st, nullptr);
    QList<qint64> out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out << sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// Adds a row (Name, Edition, Qty) through a recordset.
inline void addCard(Recordset& rs, const QString& name, const QString& edition, const QVariant& qty = {})
{
    rs.AddNew();
    rs.SetValue("Name", name);
    rs.SetValue("Edition", edition);
    if (qty.isValid())
        rs.SetValue("Qty", qty);
    rs.Update();
}

// The number of the VbError fn throws, 0 when it throws none.
inline int errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const VbError& e) {
        return e.number();
    }
    return 0;
}

} // namespace daotest
