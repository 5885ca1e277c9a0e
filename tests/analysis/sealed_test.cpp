#include "support/told_files.h"
#include "analysis/sealed_packs.h"
#include "db/master_list.h"
#include "analysis/sealed_save.h"
#include "analysis/stats_fixture.h"
#include "app/random_source.h"
#include "db/slot_database.h"
#include "support/card_file_builder.h"
#include "support/planted_schema.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <deque>
#include <gtest/gtest.h>

namespace {

// Draws from a list; 0 once it is used up.
class ScriptedRandom : public RandomSource {
public:
    explicit ScriptedRandom(std::deque<double> values) : values_(std::move(values)) {}
    double Next() override
    {
        if (values_.empty())
            return 0;
        const double v = values_.front();
        values_.pop_front();
        return v;
    }

private:
    std::deque<double> values_;
};

struct SealedEnv : StatsEnv {
    SealedEnv()
    {
        State.Random = std::make_shared<SeededRandom>(20261214);
        State.Settings.DefaultLanguage = QStringLiteral("English");
        State.LanguageDefs[0] = LanguageInfo{QStringLiteral("English"), QStringLiteral("EN"), 0};
        State.LanguageCount = 1;
    }

    // A card file of a kind that no slot holds.
    QString make(DatabaseKind kind, const std::vector<CardRow>& rows, const QString& name)
    {
        const QString path = file(name);
        if (kind == DatabaseKind::Master)
            CreateMasterDB(path);
        else if (kind == DatabaseKind::Inventory)
            CreateInventoryDB(path);
        else
            CreateDeckDB(path, NoQuestions());
        DatabasePtr db = OpenDatabase(path);
        db->BeginTrans();
        RecordsetPtr rs = db->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table);
        for (CardRow row : rows) {
            for (const char* f : kind == DatabaseKind::Inventory ? std::vector<const char*>{"Buy", "Sell", "Used", "Seq", "Value"}
                                                  : std::vector<const char*>{"Value", "Mana", "Seq"})
                if (!row.count(QString::fromLatin1(f)) && db->TableDef("Cards").FieldIndex(QString::fromLatin1(f)) >= 0)
                    row[QString::fromLatin1(f)] = 0;
            if (!row.count("PrintFormat"))
                row["PrintFormat"] = "NF";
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

    EditionInfo edition(const QString& name, const QString& code, std::array<int16_t, 4> starter,
                        std::array<int16_t, 4> booster = {})
    {
        EditionInfo e;
        e.Name = name;
        e.Abbr = code;
        for (int s = 0; s < 4; ++s) {
            e.PackSlots[StarterPack][size_t(s)] = starter[size_t(s)];
            e.PackSlots[BoosterPack][size_t(s)] = booster[size_t(s)];
        }
        return e;
    }

    QStringList open(const EditionInfo& e, int kind, const QString& path, bool inventory)
    {
        QStringList dealt;
        DatabasePtr db = OpenDatabase(path);
        OpenSealedPack(e, kind, *db, inventory, ProgramRandom(State), [&](const QString& l) { dealt << l; });
        db->Close();
        return dealt;
    }

    QVariant value(const QString& path, const QString& sql)
    {
        DatabasePtr db = OpenDatabase(path);
        RecordsetPtr rs = db->OpenRecordset(sql, RecordsetType::Snapshot);
        const QVariant v = rs->Eof() ? QVariant() : rs->Value(0);
        rs->Close();
        db->Close();
        return v;
    }
};

std::map<QString, int> countNames(const QStringList& lines)
{
    std::map<QString, int> n;
    for (const QString& l : lines)
        ++n[l.section(QLatin1Char('\t'), 1, 1).isEmpty() ? l : l.section(QLatin1Char('\t'), 1, 1)];
    return n;
}

} // namespace

TEST(SealedPacks, PackNamesAndLookUp)
{
    SealedEnv env;
    std::vector<EditionInfo> eds{env.edition("Alpha", "AL", {1, 3, 11, 0}, {1, 3, 11, 0}),
                                 env.edition("Starter Only", "SO", {0, 0, 5, 0}),
                                 env.edition("No Commons", "NC", {1, 2, 0, 0}, {1, 2, 0, 0})};
    EXPECT_EQ(SealedPackNames(eds, 3), QStringList({"Alpha Starter", "Alpha Booster", "Starter Only Starter"}));
    auto p = FindSealedPack(eds, 3, "Alpha Booster");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Edition, 0);
    EXPECT_EQ(p->Kind, BoosterPack);
    p = FindSealedPack(eds, 3, "Starter Only Starter");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Edition, 1);
    EXPECT_EQ(p->Kind, StarterPack);
    EXPECT_FALSE(FindSealedPack(eds, 3, "alpha Starter"));
    EXPECT_FALSE(FindSealedPack(eds, 3, ""));
}

// The common pool of a small master: C3 stands three times, basic lands
// (also with a variant suffix) are left out, a snow-covered land is not; the
// positions the pool lacks deal "(no more cards!)". From the inventory each
// card stands once, and every dealt card's Qty goes down by one.
TEST(SealedPacks, PoolWeightsAndInventoryMode)
{
    SealedEnv env;
    const std::vector<CardRow> cards{
        {{"Name", "Weighted"}, {"Edition", "XX"}, {"Rarity", "C3"}, {"Color", "G"}},
        {{"Name", "Plain"}, {"Edition", "XX"}, {"Rarity", "C"}, {"Color", "U"}},
        {{"Name", "Island"}, {"Edition", "XX"}, {"Rarity", "C"}, {"Color", "Lnd"}},
        {{"Name", "Forest (2)"}, {"Edition", "XX"}, {"Rarity", "C"}, {"Color", "Lnd"}},
        {{"Name", "Snow-Covered Island"}, {"Edition", "XX"}, {"Rarity", "C"}, {"Color", "Lnd"}},
        {{"Name", "Elsewhere"}, {"Edition", "YY"}, {"Rarity", "C"}, {"Color", "R"}},
        {{"Name", "Rare One"}, {"Edition", "XX"}, {"Rarity", "R"}, {"Color", "B"}},
    };
    const QString master = env.make(DatabaseKind::Master, cards, "master.mdb");
    const EditionInfo xx = env.edition("Test", "XX", {0, 0, 10, 0});

    const QStringList dealt = env.open(xx, StarterPack, master, false);
    ASSERT_EQ(dealt.size(), 10);
    auto n = countNames(dealt);
    EXPECT_EQ(n["Weighted"], 3);
    EXPECT_EQ(n["Plain"], 1);
    EXPECT_EQ(n["Snow-Covered Island"], 1);
    EXPECT_EQ(n[NoMoreCards], 5);
    EXPECT_EQ(n.size(), 4u);
    for (qsizetype i = 0; i < 5; ++i)
        EXPECT_EQ(dealt[i + 5], NoMoreCards); // the pool's cards first
    EXPECT_TRUE(dealt.contains("G\tWeighted\tC\tXX"));

    // Inventory mode: Qty 2, 1, 0 (not dealt) and a basic land.
    std::vector<CardRow> inv;
    const std::pair<const char*, int> qty[] = {{"Weighted", 2}, {"Plain", 1}, {"Snow-Covered Island", 0}, {"Island", 3}};
    for (const auto& [name, q] : qty)
        inv.push_back({{"Name", name}, {"Edition", "XX"}, {"Rarity", name == QString("Weighted") ? "C3" : "C"},
                       {"Color", "G"}, {"Qty", q}});
    const QString copy = env.make(DatabaseKind::Inventory, inv, "copy.mdb");
    n = countNames(env.open(xx, StarterPack, copy, true));
    EXPECT_EQ(n["Weighted"], 1);
    EXPECT_EQ(n["Plain"], 1);
    EXPECT_EQ(n[NoMoreCards], 8);
    EXPECT_EQ(env.value(copy, "SELECT Qty FROM Cards WHERE Name = 'Weighted'").toInt(), 1);
    EXPECT_EQ(env.value(copy, "SELECT Qty FROM Cards WHERE Name = 'Plain'").toInt(), 0);
    EXPECT_EQ(env.value(copy, "SELECT Qty FROM Cards WHERE Name = 'Island'").toInt(), 3);
    // The Qty 1 card is out of the next pack; the last Weighted goes, then nothing.
    n = countNames(env.open(xx, StarterPack, copy, true));
    EXPECT_EQ(n["Weighted"], 1);
    EXPECT_EQ(n[NoMoreCards], 9);
    n = countNames(env.open(xx, StarterPack, copy, true));
    EXPECT_EQ(n[NoMoreCards], 10);

    // The same seed deals the same pack.
    env.State.Random = std::make_shared<SeededRandom>(5);
    const QStringList a = env.open(xx, StarterPack, master, false);
    env.State.Random = std::make_shared<SeededRandom>(5);
    EXPECT_EQ(env.open(xx, StarterPack, master, false), a);
}

// The window's master pack: the file by its path, read-only and let go
// afterwards (an exclusive open succeeds), dealing what the open file deals.
TEST(SealedPacks, PackFromTheMasterFileByPath)
{
    SealedEnv env;
    const QString master = env.make(DatabaseKind::Master,
                                    {{{"Name", "Plain"}, {"Edition", "XX"}, {"Rarity", "C"}, {"Color", "U"}},
                                     {{"Name", "Other"}, {"Edition", "XX"}, {"Rarity", "C"}, {"Color", "R"}}},
                                    "master.mdb");
    const EditionInfo xx = env.edition("Test", "XX", {0, 0, 4, 0});
    env.State.Random = std::make_shared<SeededRandom>(7);
    const QStringList expected = env.open(xx, StarterPack, master, false);
    env.State.Random = std::make_shared<SeededRandom>(7);
    QStringList dealt;
    int afterSlots = 0;
    OpenSealedPackFromMaster(xx, StarterPack, master, ProgramRandom(env.State), [&](const QString& l) { dealt << l; },
                             [&] { ++afterSlots; });
    EXPECT_EQ(dealt, expected);
    EXPECT_EQ(afterSlots, 4);
    EXPECT_NO_THROW(OpenDatabase(master, true)->Close());
    EXPECT_THROW(OpenSealedPackFromMaster(xx, StarterPack, env.file("missing.mdb"), ProgramRandom(env.State),
                                          [](const QString&) {}),
                 VbError);
    EXPECT_FALSE(QFile::exists(env.file("missing.mdb")));
}

// The even split of the starter's 17 lands: three of each basic land, two
// distinct lands a fourth, grouped in land order; a booster gets the same.
TEST(SealedPacks, EvenLandSplit)
{
    SealedEnv env;
    const QString master = env.make(DatabaseKind::Master, {}, "master.mdb");
    EditionInfo e = env.edition("Even", "EV", {0, 0, 1, 17}, {0, 0, 1, 1});
    e.FixedLandSplit = -1;
    for (int kind : {StarterPack, BoosterPack}) {
        const QStringList dealt = env.open(e, kind, master, false);
        ASSERT_EQ(dealt.size(), 18);
        EXPECT_EQ(dealt[0], NoMoreCards); // the common slot
        QStringList order;
        std::map<QString, int> n;
        for (qsizetype i = 1; i < dealt.size(); ++i) {
            const QStringList f = dealt[i].split('\t');
            ASSERT_EQ(f.size(), 4);
            EXPECT_EQ(f[0], "Lnd");
            EXPECT_EQ(f[2], "L");
            EXPECT_EQ(f[3], "EV");
            if (order.isEmpty() || order.last() != f[1])
                order << f[1];
            ++n[f[1]];
        }
        EXPECT_EQ(order, QStringList({"Island", "Swamp", "Plains", "Mountain", "Forest"}));
        int fours = 0;
        for (const auto& [land, c] : n) {
            EXPECT_TRUE(c == 3 || c == 4) << land.toStdString();
            fours += c == 4;
        }
        EXPECT_EQ(fours, 2);
    }
}

// Scripted draws: land replacement at the rare slot's limit (33 of 1000
// replaces, 34 does not), and equal keys ordered by colour code, then name.
TEST(SealedPacks, ReplacementAndEqualKeys)
{
    SealedEnv env;
    const QString master =
        env.make(DatabaseKind::Master,
                 {{{"Name", "Zed"}, {"Edition", "XX"}, {"Rarity", "R"}, {"Color", "B"}},
                  {{"Name", "Abe"}, {"Edition", "XX"}, {"Rarity", "R"}, {"Color", "W"}}},
                 "master.mdb");
    EditionInfo e = env.edition("Test", "XX", {2, 0, 0, -1});
    // Keys 0.5 and 0.5; position 0: x = 33 -> a land (draw 0.1: Island); position 1: x = 34 -> the pool's entry 1.
    env.State.Random = std::make_shared<ScriptedRandom>(std::deque<double>{0.5, 0.5, 0.0325, 0.1, 0.0335});
    EXPECT_EQ(env.open(e, StarterPack, master, false), QStringList({"Lnd\tIsland\tL\tXX", "W\tAbe\tR\tXX"}));
    env.State.Random = std::make_shared<ScriptedRandom>(std::deque<double>{0.5, 0.5, 0.9, 0.9});
    EXPECT_EQ(env.open(e, StarterPack, master, false), QStringList({"B\tZed\tR\tXX", "W\tAbe\tR\tXX"}));

    // Sort by colour: empty separator lines go, whole lines in order, case ignored.
    EXPECT_EQ(SortSealedList({"W\tAbe\tR\tXX", "", "b\tZed\tR\tXX", "(no more cards!)", "", "B\tAce\tC\tXX"}),
              QStringList({"(no more cards!)", "B\tAce\tC\tXX", "b\tZed\tR\tXX", "W\tAbe\tR\tXX"}));
}

// Saving the pool: one row of Qty 1 per card line, completed from the master;
// a second save adds the rows again; a three-character edition code is kept
// whole; a variant name is stored by its base name with the full name as the
// English LangName; cards not in the master are reported and passed over.
TEST(SealedSave, DeckRowsFromTheMaster)
{
    SealedEnv env;
    const QString master = env.make(DatabaseKind::Master,
                                    {{{"Name", "Shock"}, {"Edition", "ICE"}, {"Rarity", "C"}, {"Color", "R"},
                                      {"Cost", "R"}, {"Type", "Instant"}, {"Value", 0.25}, {"Mana", 1}},
                                     {{"Name", "Forest (2)"}, {"Edition", "ICE"}, {"Rarity", "C"}, {"Color", "Lnd"},
                                      {"Type", "Land"}, {"Artist", "Someone"}}},
                                    "master.mdb");
    OpenMasterTold(env.State, master);
    const QStringList pool{"R\tShock\tC\tICE", "Lnd\tForest (2)\tL\tICE", NoMoreCards, "", "R\tShock\tC\tIC",
                           "Gld\tUnknown Card\tR\tICE"};
    const QString deck = env.file("pool.mdb");
    // Not found: the "IC" line and the unknown card, each time; one notice
    // per save names them all.
    const QString missing = "Didn't find 2 cards in the Master Database; 2 cards were saved without them:\r"
                            "\"Shock\" (IC)\r\"Unknown Card\" (ICE)";
    for (int save = 0; save < 2; ++save) {
        const RowsOutcome saved = SaveSealedPoolTo(env.State, NoQuestions(), pool, DatabaseKind::Deck, deck);
        EXPECT_EQ(saved.Rows, 2);
        EXPECT_TRUE(saved.End.Done());
        EXPECT_EQ(saved.End.Reason, missing);
        EXPECT_EQ(saved.End.Style, msgstyle::Information);
    }
    EXPECT_TRUE(env.Ui.Messages.empty());
    EXPECT_EQ(env.value(deck, "SELECT Count(*) FROM Cards").toInt(), 4);
    EXPECT_EQ(env.value(deck, "SELECT Count(*) FROM Cards WHERE Name = 'Shock' AND Edition = 'ICE' AND Qty = 1 "
                              "AND Rarity = 'C' AND Cost = 'R' AND Type = 'Instant' AND Mana = 1 AND Lang = 'EN'")
                  .toInt(),
              2);
    EXPECT_EQ(env.value(deck, "SELECT LangName FROM Cards WHERE Name = 'Forest'").toString(), "Forest (2)");
    EXPECT_EQ(env.value(deck, "SELECT Rarity FROM Cards WHERE Name = 'Forest'").toString(), "L");

    // As an inventory: the artist, no cost.
    const QString inv = env.file("pool_inv.mdb");
    env.Ui.Messages.clear();
    const RowsOutcome one = SaveSealedPoolTo(env.State, NoQuestions(), {"Lnd\tForest (2)\tL\tICE"}, DatabaseKind::Inventory, inv);
    EXPECT_EQ(one.Rows, 1);
    EXPECT_FALSE(one.End.ToTell());
    EXPECT_EQ(env.value(inv, "SELECT Artist FROM Cards").toString(), "Someone");
    EXPECT_EQ(env.value(inv, "SELECT Edition FROM Cards").toString(), "ICE");
}

TEST(SealedSave, RefusalsAndRollback)
{
    SealedEnv env;
    const QString master = env.make(DatabaseKind::Master,
                                    {{{"Name", "Shock"}, {"Edition", "XX"}, {"Color", "R"}},
                                     {{"Name", "A Name Of Some Length"}, {"Edition", "XX"}, {"Color", "R"}}},
                                    "master.mdb");
    OpenMasterTold(env.State, master);
    const QStringList pool{"R\tShock\tC\tXX", "R\tA Name Of Some Length\tC\tXX"};

    // The master under another spelling of its path.
    const RowsOutcome onMaster = SaveSealedPoolTo(env.State, NoQuestions(), pool, DatabaseKind::Deck, env.Dir.path() + "/./master.mdb");
    EXPECT_EQ(onMaster.Rows, -1);
    EXPECT_EQ(onMaster.End.End, Outcome::Ending::Refused);
    EXPECT_EQ(onMaster.End.Reason, "You cannot overwrite the Master Database");
    EXPECT_EQ(env.value(master, "SELECT Count(*) FROM Cards").toInt(), 2);

    // An inventory onto a deck.
    env.Ui.Messages.clear();
    const QString deck = env.make(DatabaseKind::Deck, {}, "deck.mdb");
    const RowsOutcome onDeck = SaveSealedPoolTo(env.State, NoQuestions(), pool, DatabaseKind::Inventory, deck);
    EXPECT_EQ(onDeck.Rows, -1);
    EXPECT_EQ(onDeck.End.Reason, "Target database, " + deck + ", is not the right type");
    EXPECT_EQ(onDeck.End.Style, msgstyle::Information);

    // A deck whose header is damaged is told as what it is, once, and left as it was.
    env.Ui.Messages.clear();
    const QString damaged = env.make(DatabaseKind::Deck, {}, "damaged.mdb");
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write("not a database!!");
    }
    const QByteArray bytes = qvtest::readFile(damaged);
    const RowsOutcome onDamaged = SaveSealedPoolTo(env.State, NoQuestions(), pool, DatabaseKind::Deck, damaged);
    EXPECT_EQ(onDamaged.Rows, -1);
    EXPECT_EQ(onDamaged.End.End, Outcome::Ending::Refused);
    EXPECT_EQ(onDamaged.End.Reason,
              damaged + " is not a card database or is damaged.\rUnrecognized database format '" + damaged + "'.");
    EXPECT_EQ(qvtest::readFile(damaged), bytes);

    // A deck whose Name field is too short for the second card: the first row
    // is rolled back with it.
    env.Ui.Messages.clear();
    const QString narrow = env.file("narrow.mdb");
    {
        TableDef t("Cards");
        t.Append(FieldDef::Integer("Qty"));
        for (const CardFieldDef& f : CardsLayout(DatabaseKind::Deck)) {
            const QString name = QString::fromLatin1(f.Name);
            if (name == "Qty")
                continue;
            if (name == "Name")
                t.Append(FieldDef::Text("Name", 10, false));
            else if (f.Type == CardFieldType::Text)
                t.Append(FieldDef::Text(name, f.Size, f.AllowZeroLength));
            else if (f.Type == CardFieldType::Memo)
                t.Append(FieldDef::Memo(name, f.AllowZeroLength));
            else if (f.Type == CardFieldType::Currency)
                t.Append(FieldDef::Currency(name));
            else
                t.Append(FieldDef::Integer(name));
        }
        qvtest::CardFileBuilder(narrow).Create(t).Build();
    }
    ASSERT_EQ(CardFileKindOf(narrow).Kind, DatabaseKind::Deck);
    const RowsOutcome onNarrow = SaveSealedPoolTo(env.State, NoQuestions(), pool, DatabaseKind::Deck, narrow);
    EXPECT_EQ(onNarrow.Rows, -1);
    EXPECT_EQ(onNarrow.End.End, Outcome::Ending::Failed);
    EXPECT_TRUE(onNarrow.End.Reason.startsWith("Deck Creation Error\r"));
    EXPECT_EQ(env.value(narrow, "SELECT Count(*) FROM Cards").toInt(), 0);

    // A new file whose save fails half-way (a slot letter too long for its
    // field) is not left behind, nor is its temporary file.
    env.Ui.Messages.clear();
    const QString fresh = env.file("fresh.mdb");
    const RowsOutcome onFresh =
        SaveSealedPoolTo(env.State, NoQuestions(), {"R\tShock\tC\tXX", "R\tShock\tSlot too long\tXX"}, DatabaseKind::Deck, fresh);
    EXPECT_EQ(onFresh.Rows, -1);
    EXPECT_TRUE(onFresh.End.Reason.startsWith("Deck Creation Error\r"));
    EXPECT_TRUE(env.Ui.Messages.empty());
    EXPECT_EQ(QDir(env.Dir.path()).entryList({"fresh*"}, QDir::Files), QStringList());
}

// The inventory copy: the default inventory's rows, Qty included; an empty
// inventory gives an empty copy; an older copy is replaced.
TEST(SealedSave, CopyInventory)
{
    SealedEnv env;
    const QString inv = env.make(DatabaseKind::Inventory,
                                 {{{"Name", "Shock"}, {"Edition", "XX"}, {"Qty", 3}, {"Note", "kept"}},
                                  {{"Name", "Zap"}, {"Edition", "YYY"}, {"Qty", 0}}},
                                 "inv.mdb");
    env.State.Slots.DefaultInventoryPath = inv;
    const QString copy = SealedTempInventoryPath(env.State.AppDir);
    EXPECT_EQ(copy, env.State.AppDir + "__$$Temp.MDB");
    qvtest::writeFile(copy, "stale");
    ASSERT_TRUE(CopyInventory(env.State).Done());
    EXPECT_EQ(CardFileKindOf(copy).Kind, DatabaseKind::Inventory);
    EXPECT_EQ(env.value(copy, "SELECT Qty FROM Cards WHERE Name = 'Shock'").toInt(), 3);
    EXPECT_EQ(env.value(copy, "SELECT Note FROM Cards WHERE Name = 'Shock'").toString(), "kept");
    EXPECT_EQ(env.value(copy, "SELECT Edition FROM Cards WHERE Name = 'Zap'").toString(), "YYY");

    env.State.Slots.DefaultInventoryPath = env.make(DatabaseKind::Inventory, {}, "empty.mdb");
    ASSERT_TRUE(CopyInventory(env.State).Done());
    EXPECT_EQ(env.value(copy, "SELECT Count(*) FROM Cards").toInt(), 0);

    // An inventory another program wrote, with a column of its own after
    // Name: each value goes to the field of its name.
    const QString other = env.file("other.mdb");
    qvtest::Plant(other, "CREATE TABLE Cards (Qty SMALLINT, Buy SMALLINT, Sell SMALLINT, Name TEXT(40), Bought TEXT(20), "
                         "Value CURRENCY, Rarity TEXT(2), Edition TEXT(10), Color TEXT(3), Note TEXT(60), Artist TEXT(30), "
                         "Misc TEXT(40), Type TEXT(50), Used SMALLINT, LangName TEXT(40), Lang TEXT(3), Seq SMALLINT, "
                         "PrintFormat TEXT(8));"
                         "CREATE INDEX PrimaryKey ON Cards (Name, Edition);"
                         "INSERT INTO Cards (Qty, Name, Bought, Value, Edition, Note, PrintFormat) "
                         "VALUES (2, 'Shock', '2024-05-01', 0.5, 'XX', 'traded', 'NF');");
    env.State.Slots.DefaultInventoryPath = other;
    ASSERT_TRUE(CopyInventory(env.State).Done());
    EXPECT_EQ(env.value(copy, "SELECT Name || '|' || Qty || '|' || Value || '|' || Edition || '|' || Note || '|' || "
                              "PrintFormat || '|' || coalesce(Rarity, '-') FROM Cards").toString(),
              "Shock|2|0.5|XX|traded|NF|-");

    // A default inventory that cannot be read: the message, no copy left.
    env.State.Slots.DefaultInventoryPath = env.file("missing.mdb");
    const Outcome failed = CopyInventory(env.State);
    EXPECT_EQ(failed.End, Outcome::Ending::Failed);
    EXPECT_TRUE(failed.Reason.startsWith("Database Copy Error "));
    EXPECT_TRUE(failed.Reason.endsWith("\rDatabase Copy failed"));
    EXPECT_FALSE(QFile::exists(copy));
    RemoveSealedTempInventory(env.State.AppDir);
}
