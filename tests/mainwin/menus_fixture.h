#pragma once

#include "mainwin/mainwin_fixture.h"

#include "db/reference_databases.h"

#include <QDir>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace mwtest {

struct MasterRow {
    QString Name;
    QString Edition;
    QString Rarity;
    QString Color;
    QVariant Value;
    QString Misc;
    QVariant Seq;
};

inline QString makeMasterRows(AppState& st, const QString& path, const std::vector<MasterRow>& rows)
{
    qvtest::CardFileBuilder b(path);
    b.Create([&](const QString& p) { CreateMasterDB(p); })
        .Defaults({{"Type", "Instant"}, {"Mana", 1}, {"PrintFormat", "NF"}});
    for (const MasterRow& r : rows)
        b.Row({{"Name", r.Name},
               {"Edition", r.Edition},
               {"Rarity", r.Rarity},
               {"Color", r.Color},
               {"Value", r.Value},
               {"Misc", r.Misc.isEmpty() ? QVariant() : QVariant(r.Misc)},
               {"Seq", r.Seq}});
    return b.Build();
}

// Rows of any file, one SQL insert with values per row.
inline void insertRows(const QString& path, const QString& sql, const std::vector<QVariantList>& rows)
{
    DatabasePtr db = OpenDatabase(path);
    for (const QVariantList& r : rows)
        db->Execute(sql, r);
    db->Close();
}

// Texts of one column of a file's Cards rows in stored order ("<null>" for Null).
inline QStringList column(const QString& path, const QString& field)
{
    QStringList out;
    DatabasePtr db = OpenDatabase(path);
    RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT [") + field + QStringLiteral("] FROM Cards"),
                                        RecordsetType::Snapshot);
    while (!rs->Eof()) {
        const QVariant v = rs->Value(0);
        out << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        rs->MoveNext();
    }
    rs->Close();
    db->Close();
    return out;
}

// Languages: English (no column), German (a column of the language file), Japanese (no column).
inline void setLanguages(AppState& st)
{
    st.LanguageDefs[0] = {QStringLiteral("English"), QStringLiteral("EN"), 0};
    st.LanguageDefs[1] = {QStringLiteral("German"), QStringLiteral("DE"), -1};
    st.LanguageDefs[2] = {QStringLiteral("Japanese"), QStringLiteral("JP"), 0};
    st.LanguageCount = 3;
}

// The language file of the data folder with the given (Name, German) rows, opened.
inline void makeLanguageDB(AppState& st, const std::vector<std::pair<QString, QVariant>>& rows)
{
    QDir().mkpath(st.AppDir + QStringLiteral("data"));
    const QString path = st.AppDir + QStringLiteral("data/Language.mdb");
    CreateLanguageDB(path);
    DatabasePtr db = OpenDatabase(path);
    for (const auto& r : rows)
        db->Execute(QStringLiteral("INSERT INTO Cards (Name, German) VALUES (?, ?)"), {r.first, r.second});
    db->Close();
    (void)OpenLanguageDB(st);
}

// A main window whose grids keep their files' stored order (no sort orders).
struct MenuFixture {
    Env env;
    Window w{env};
    MenuFixture()
    {
        for (QString& order : env.st.Paths.SortOrder)
            order.clear();
    }
};

inline void select(DataGrid* g, std::initializer_list<int> rows)
{
    g->SelBookmarksClear();
    for (int r : rows)
        g->SelBookmarkAdd(g->RowBookmark(r));
}

} // namespace mwtest
