/*
 * Sets up a playtest table whose random numbers and answers to questions are scripted. PlaytestEnv
 * writes a small master database, loads it into slot 3, fills in colours and settings, and only
 * then builds the table on the same State, Random and Questions that a test can reach. A test puts
 * rows straight into a zone through Rows, queues numbers in Random.Values, calls an action through
 * T(), and then reads the rows and the questions asked.
 */
#pragma once

#include "app/random_source.h"
#include "support/told_files.h"
#include "db/card_database.h"
#include "db/db_fixture.h"
#include "db/reference_databases.h"
#include "db/slot_database.h"
#include "playtest/playtest_table.h"
#include "playtest/zone_entry.h"
#include "support/scripted_questions.h"

#include <deque>

// A face-up and a face-down zone entry.
inline QString Up(const QString& name, const QString& cost = {}, const QString& ed = "4E")
{
    return zone::MakeEntry(name, cost, ed);
}
inline QString Down(const QString& name, const QString& cost = {}, const QString& ed = "4E")
{
    return zone::FaceDown(Up(name, cost, ed));
}

// Numbers in [0, 1) given in order; 0 once they run out.
class SequenceRandom : public RandomSource {
public:
    std::deque<double> Values;
    int Calls = 0;
    double Next() override
    {
        // Counted before the queue is looked at, so draws answered with the fallback 0 count too.
        ++Calls;
        if (Values.empty())
            return 0;
        const double v = Values.front();
        Values.pop_front();
        return v;
    }
};

// A small master list in slot 3, the playtest colour row, and a table.
struct PlaytestEnv : DbTestEnv {
    QString Master = file("master.mdb");
    SequenceRandom Random;
    // What the table's actions ask on the way (refusals come back as outcomes).
    ScriptedQuestions Questions;
    // Declared after Random and Questions, so it is destroyed before the objects it was built on.
    std::unique_ptr<PlaytestTable> Table;

    PlaytestEnv()
    {
        CreateMasterDB(Master);
        auto m = [&](const QString& name, const QString& ed, const std::map<QString, QVariant>& more = {}) {
            // A row starts with these three fields; more is copied over them afterwards, so a
            // caller can also replace a default such as PrintFormat.
            std::map<QString, QVariant> row{{"Name", name}, {"Edition", ed}, {"PrintFormat", "NF"}};
            for (const auto& [k, v] : more)
                row[k] = v;
            AddRow(Master, row);
        };
        m("Elvish Archers", "4E", {{"Color", "G"}, {"Cost", "1G"}, {"P/T", "2/1"}});
        m("Forest (1)", "4E", {{"Color", "Lnd"}, {"Type", "Land"}});
        m("Forest (2)", "4E", {{"Color", "Lnd"}, {"Type", "Land"}});
        m("Grizzly Bears", "B", {{"Color", "G"}, {"Cost", "1G"}, {"P/T", "2/2"}, {"Text", "A bear."}});
        m("Llanowar Elves", "4E", {{"Color", "G"}, {"Cost", "G"}, {"P/T", "1/1"}, {"Text", "Adds mana."}});
        m("Shock", "STH", {{"Color", "R"}, {"Cost", "R"}, {"Text", "Deals 2 damage."}});
        m("Tapped Land", "MI", {{"Color", "Lnd"}, {"Text", "Tapped Land comes into play tapped."}});
        LoadFileTold(State, 3, Master);

        ColorScheme& row = State.ColorSchemes[1];
        row.Red = 0x0000C0;
        row.Green = 0x00A000;
        row.Land = 0x3060A0;
        row.Artifact = 0x808080;
        row.Black = 0x202020;
        row.Blue = 0xC00000;
        row.White = 0xF0F0F0;
        row.Gold = 0x00C0C0;
        State.Settings.Playtest.Player1Name = QStringLiteral("Alice");
        State.Settings.Playtest.Player2Name = QStringLiteral("Bob");
        State.Settings.PicturePath = Dir.path() + "/pics/";
        Table = std::make_unique<PlaytestTable>(State, Random, Questions);
        Table->MarkAllFree();
    }

    PlaytestTable& T() { return *Table; }

    // A card in play made from an entry and drawn face up, as the table drop does.
    int Play(int owner, const QString& entry, QPoint at = QPoint(200, 200))
    {
        // entry is const, so CreateCard works on a copy and the caller's text stays as it was.
        QString e = entry;
        const int slot = T().CreateCard(int16_t(owner), e, at).Slot;
        // A slot of 0 or below stands for no card; it is returned undrawn for the caller to see.
        if (slot > 0)
            T().RedrawCard(slot);
        return slot;
    }

    QStringList& Rows(int p, Zone z) { return T().List(p, z).Rows; }
};
