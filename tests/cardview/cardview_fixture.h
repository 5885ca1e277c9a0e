#pragma once

#include "cardview/view_card_builder.h"
#include "db/card_database.h"
#include "support/told_files.h"
#include "db/db_fixture.h"
#include "db/reference_databases.h"
#include "db/slot_database.h"
#include "support/scripted_questions.h"

#include <QDir>

// A small master list, a deck in grid 1 (its slot's rows are what the card
// view shows), and (on request) the rulings and language databases in the
// data folder.
struct CardViewEnv : DbTestEnv {
    QString Master = file("master.mdb");
    QString DeckPath = file("deck.mdb");
    // The rows grid 1 shows (its slot's), once the deck is shown.
    RecordsetPtr GridRs;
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
    }

    void AddDeckRow(const std::map<QString, QVariant>& values)
    {
        std::map<QString, QVariant> row{{"Qty", 1}, {"Sideboard", 0}, {"Mana", 0}, {"PrintFormat", "NF"}};
        for (const auto& [k, v] : values)
            row[k] = v;
        AddRow(DeckPath, row);
    }

    // Shows the deck in grid 1 (loaded as File > Open loads it) and puts
    // the grid's current record on the row of that name.
    // The card view's request for the deck's grid (grid 1).
    ViewCardRequest DeckGrid() { return ViewCardRequest::Grid(SlotOfGrid(State, 1)); }

    void ShowDeck(const QString& currentName = {})
    {
        LoadFileTold(State, 1, DeckPath);
        GridRs = SlotOfGrid(State, 1).Records().Recordset();
        if (GridRs && !currentName.isEmpty())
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
