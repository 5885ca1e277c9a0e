#pragma once

#include "analysis/statistics_report.h"
#include "db/card_database.h"
#include "db/db_fixture.h"
#include "support/told_files.h"

#include <QStringList>
#include <QVariant>
#include <ostream>
#include <map>
#include <vector>

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "{";
    for (const QString& s : l)
        *os << "\n  \"" << s.toStdString() << '"';
    *os << " }";
}

using CardRow = std::map<QString, QVariant>;

// A card file of a kind in grid 1, its whole table as the grid's selection.
struct StatsEnv : DbTestEnv {
    // The grid the last file was loaded into: the grid the report and the deck tools are run on.
    int Grid = 1;
    GridSlot& slot() { return SlotOfGrid(State, Grid); }

    StatsEnv()
    {
        State.Settings.CountU1AsRare = 1;
        State.Settings.UseCurrencyFormat = 0;
        State.Settings.ManaAdvice = {0, 2.0f, 3.0f, 33.333332f, 40.0f, 45.0f};
        setEditions({{"Alpha", "AL"}, {"Beta", "BE"}, {"Fourth Edition", "4E"}, {"Ice Age", "IA"}, {"Mirage", "MI"}});
    }

    void setEditions(const std::vector<std::pair<QString, QString>>& editions)
    {
        State.EditionDefs.assign(std::max<size_t>(editions.size(), 1), EditionInfo{});
        for (size_t i = 0; i < editions.size(); ++i) {
            State.EditionDefs[i].Name = editions[i].first;
            State.EditionDefs[i].Abbr = editions[i].second;
        }
        State.EditionCount = int(editions.size());
    }

    // Creates the file and adds the rows in one transaction; no grid shows it.
    QString create(DatabaseKind kind, const std::vector<CardRow>& rows, const QString& name)
    {
        const QString path = file(name);
        switch (kind) {
        case DatabaseKind::Deck: CreateDeckDB(path, NoQuestions()); break;
        case DatabaseKind::Inventory: CreateInventoryDB(path); break;
        case DatabaseKind::Master: CreateMasterDB(path); break;
        default: CreateLanguageDB(path); break;
        }
        DatabasePtr db = OpenDatabase(path);
        db->BeginTrans();
        RecordsetPtr rs = db->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table);
        for (const CardRow& row : rows) {
            rs->AddNew();
            for (const auto& [field, value] : row)
                rs->SetValue(field, value);
            rs->Update();
        }
        rs->Close();
        db->CommitTrans();
        db->Close();
        return path;
    }

    // Creates the file (create) and puts it in grid `grid`.
    QString load(DatabaseKind kind, const std::vector<CardRow>& rows, int grid = 1, const QString& name = QString())
    {
        const QString path = create(kind, rows, name.isEmpty() ? QStringLiteral("cards%1.mdb").arg(grid) : name);
        show(path, grid);
        return path;
    }

    // Opens the file in grid `grid`'s slot, all its rows the grid's selection.
    void show(const QString& path, int grid = 1)
    {
        GridSlot& slot = SlotOfGrid(State, grid);
        EXPECT_TRUE(slot.Open(State, path, NoQuestions()).Done()) << path.toStdString();
        slot.SetRecordSource(QStringLiteral("SELECT * FROM Cards "));
        Grid = grid;
    }

    // The rows 0..last of the last report.
    std::vector<std::pair<QString, QString>> rows(int last) const
    {
        std::vector<std::pair<QString, QString>> out;
        for (int i = 0; i <= last; ++i)
            out.emplace_back(StatisticsOf(State).StatisticsLabel[size_t(i)], StatisticsOf(State).StatisticsValue[size_t(i)]);
        return out;
    }
};

// A deck row: quantity, name, colour, type, cost and more fields.
inline CardRow deckRow(int qty, const QString& name, const QString& color, const QString& type,
                       const QString& cost = QString(), const CardRow& more = {})
{
    CardRow r{{"Qty", qty}, {"Name", name}, {"Edition", "4E"}, {"Color", color}, {"Type", type}, {"Rarity", "C"},
              {"PrintFormat", "NF"}};
    if (!cost.isEmpty())
        r["Cost"] = cost;
    for (const auto& [k, v] : more)
        r[k] = v;
    return r;
}
