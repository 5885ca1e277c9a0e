#pragma once

#include "db/card_database.h"
#include "support/told_files.h"
#include "db/db_fixture.h"
#include "support/grid_slot_layout.h"
#include "db/reference_databases.h"
#include "db/slot_database.h"
#include "support/scripted_questions.h"

#include <QDir>

// A small master list, a deck in grid 1, and (on request) the rulings and
// language databases in the data folder, with the grid's recordset handed
// to the card view as the main window hands it.
struct CardViewEnv : DbTestEnv {
    QString Master = file("master.mdb");
    QString DeckPath = file("deck.mdb");
    RecordsetPtr GridRs;
    DatabasePtr GridDb;
    // What building a card view tells on the way.
    ScriptedQuestions Questions;

    CardViewEnv()
    {
        CreateMasterDB(Master);
        auto m = [&](const QString& name, const QString& ed, const std::map<QString, QVariant>& more = {}) {
            std::map<QString, QVariant> row{{"Name", name}, {"Edition", ed}, {"PrintFormat", "NF"}};
            for (const auto& [k, v] : more)
                row[k] = v;
            AddRow(Master, row);
        };
        m("Lightning Bolt", "A", {{"Color", "R"}, {"Type", "Instant"}, {"Cost", "R"}, {"Rarity", "C"},
                                  {"Text", "Deals 3 damage to any target."}, {"Artist", "C & D"}});
        m("Lightning Bolt", "B", {{"Color", "R"}, {"Rarity", "c"}});
        m("Plains (1)", "MI", {{"Color", "Lnd"}, {"Type", "Land"}, {"Artist", "Plains painter"}});
        m("Shock", "ST", {{"Color", "R"}, {"Cost", "R"}, {"Artist", "Stronghold artist"}});
        m("Shock", "TE", {{"Color", "R"}, {"Cost", "R"}, {"Artist", "Tempest artist"}});
        m("Stone Rain", "MI", {{"Color", "R"}, {"Artist", "Rain artist"}});
        m("Wax/Wane", "IN", {{"Color", "Gld"}});
        LoadFileTold(State, 3, Master);

        CreateDeckDB(DeckPath, NoQuestions());
        State.CardDataRecordset = [this](int grid) { return grid == 1 ? GridRs : RecordsetPtr(); };
    }
    ~CardViewEnv()
    {
        if (GridRs)
            GridRs->Close();
        if (GridDb)
            GridDb->Close();
    }

    void AddDeckRow(const std::map<QString, QVariant>& values)
    {
        std::map<QString, QVariant> row{{"Qty", 1}, {"Sideboard", 0}, {"Mana", 0}, {"PrintFormat", "NF"}};
        for (const auto& [k, v] : values)
            row[k] = v;
        AddRow(DeckPath, row);
    }

    // Shows the deck in grid 1 and puts its current record on the row of that name.
    void ShowDeck(const QString& currentName = {})
    {
        GridFileOf(State, 1).Path = DeckPath;
        GridFileOf(State, 1).Kind = DatabaseKind::Deck;
        if (!GridDb)
            GridDb = OpenDatabase(DeckPath);
        GridRs = GridDb->OpenRecordset("Cards", RecordsetType::Dynaset);
        if (!currentName.isEmpty())
            GridRs->FindFirst("[Name] = ?", {currentName});
    }

    void AddReferenceDatabases()
    {
        QDir().mkpath(State.AppDir + "data");
        const QString rulings = State.AppDir + "data/Rulings.Dat";
        CreateRulingsDB(rulings);
        {
            DatabasePtr db = OpenDatabase(rulings);
            db->Execute("INSERT INTO Rulings (Name, Rulings) VALUES (?, ?)", {"Plains", "Plains ruling."});
            db->Execute("INSERT INTO Rulings (Name, Rulings) VALUES (?, ?)", {"Lightning Bolt", "Bolt ruling."});
            db->Execute("INSERT INTO Rulings (Name, Rulings) VALUES (?, ?)", {"Shockwave", "Not the card."});
            db->Close();
        }
        const QString lang = State.AppDir + "data/Language.mdb";
        CreateLanguageDB(lang);
        AddRow(lang, {{"Name", "Lightning Bolt"}, {"German", "Blitzschlag"}, {"French", "Foudre"},
                      {"Japanese", "Inazuma"}, {"Korean", "Beon-gae"}});
        (void)OpenRulingsDB(State);
        (void)OpenLanguageDB(State);
    }
};
