// The import of the public card data: the reader of its JSON (plain and
// compressed), its vocabulary turned into the master list's, and the import
// command on a master list, rulings and language database of the test's own.
// The fixtures (tests/data/card_data) hold made-up cards in the data's shape.
#include "app/settings_file.h"
#include "db/card_database.h"
#include "db/reference_databases.h"
#include "history/change_history.h"
#include "maintenance/file_switch.h"
#include "platform/ini/ini_file.h"
#include "support/other_program.h"
#include "support/scripted_questions.h"
#include "support/test_support.h"
#include "transfer/card_data.h"
#include "transfer/card_data_file.h"
#include "transfer/card_data_import.h"
#include "transfer/card_data_rows.h"
#include "transfer/transfer_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <map>

namespace {

QString fixturePath(const QString& name) { return qvtest::fixture(QStringLiteral("card_data/") + name); }

std::vector<CardDataSet> readAll(CardDataSource& source, CardDataRead* read = nullptr)
{
    std::vector<CardDataSet> sets;
    const CardDataRead r = ReadCardData(source, [&](CardDataSet& s, double fraction) {
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
        sets.push_back(std::move(s));
        return true;
    });
    if (read)
        *read = r;
    return sets;
}

std::vector<CardDataSet> readPath(const QString& path, CardDataRead* read = nullptr)
{
    CardDataFile f = OpenCardDataFile(path);
    EXPECT_TRUE(f.Opened()) << f.Failure.toStdString();
    if (!f.Opened())
        return {};
    return readAll(*f.Source, read);
}

std::vector<CardDataSet> readText(const QByteArray& text, CardDataRead* read = nullptr)
{
    CardDataText source(std::string_view(text.constData(), size_t(text.size())));
    return readAll(source, read);
}

// The plain fixture compressed by the archive library's writer (xz, bzip2).
QString compressedCopy(const QString& plain, const QString& target, int filter)
{
    const QByteArray text = qvtest::readFile(plain);
    archive* a = archive_write_new();
    archive_write_add_filter(a, filter);
    archive_write_set_format_raw(a);
    const QByteArray local = QFile::encodeName(target);
    EXPECT_EQ(archive_write_open_filename(a, local.constData()), ARCHIVE_OK) << archive_error_string(a);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, "AllPrintings.json");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_size(entry, text.size());
    EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
    EXPECT_EQ(archive_write_data(a, text.constData(), size_t(text.size())), text.size());
    archive_entry_free(entry);
    EXPECT_EQ(archive_write_close(a), ARCHIVE_OK);
    archive_write_free(a);
    return target;
}

// The line and column of a byte of a text.
std::pair<int, int> lineAndColumn(const QByteArray& text, size_t offset)
{
    const QByteArray before = text.left(qsizetype(offset));
    return {int(before.count('\n')) + 1, int(before.size() - (before.lastIndexOf('\n') + 1)) + 1};
}

TEST(CardDataReader, ReadsEveryShapeAndFormPeopleDownload)
{
    QTemporaryDir dir;
    const QString all = fixturePath("AllPrintings.json");
    const QByteArray plain = qvtest::readFile(all);
    struct Case {
        QString File;
        bool OneEdition;
        std::vector<std::string> Codes;
    };
    const std::vector<std::string> codes = {"LEA", "QOL", "QVX1", "TQVX"};
    const Case cases[] = {
        {all, false, codes},
        {fixturePath("AllPrintings.json.gz"), false, codes},
        {fixturePath("AllPrintings.json.zip"), false, codes},
        {compressedCopy(all, dir.filePath("AllPrintings.json.xz"), ARCHIVE_FILTER_XZ), false, codes},
        {compressedCopy(all, dir.filePath("AllPrintings.json.bz2"), ARCHIVE_FILTER_BZIP2), false, codes},
        {fixturePath("editions/QVX1.json"), true, {"QVX1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        CardDataRead read;
        const std::vector<CardDataSet> sets = readPath(c.File, &read);
        EXPECT_FALSE(read.Problem.Found()) << read.Problem.Message(c.File).toStdString();
        EXPECT_EQ(read.OneEdition, c.OneEdition);
        std::vector<std::string> got;
        for (const CardDataSet& s : sets)
            got.push_back(s.Code);
        EXPECT_EQ(got, c.Codes);
        const auto qvx1 = std::find_if(sets.begin(), sets.end(), [](const CardDataSet& s) { return s.Code == "QVX1"; });
        ASSERT_NE(qvx1, sets.end());
        EXPECT_EQ(qvx1->Name, "Quorvane Test Expansion");
        EXPECT_EQ(qvx1->Cards.size(), 21u);
        EXPECT_EQ(qvx1->Tokens, 1);
        const CardDataCard& sprite = qvx1->Cards.front();
        EXPECT_EQ(sprite.Name, "Glimmer Sprite");
        EXPECT_EQ(sprite.Rulings.size(), 2u);
        EXPECT_EQ(sprite.ForeignNames.size(), 6u);
        EXPECT_EQ(sprite.ManaValue, 2.0);
        // Each card is placed where its object begins in the (decompressed) text.
        const QByteArray text = c.OneEdition ? qvtest::readFile(c.File) : plain;
        for (const CardDataCard* card : {&sprite, &qvx1->Cards.back()}) {
            ASSERT_LT(card->Place.Offset, size_t(text.size()));
            EXPECT_EQ(text[qsizetype(card->Place.Offset)], '{');
            EXPECT_EQ(lineAndColumn(text, card->Place.Offset), std::make_pair(card->Place.Line, card->Place.Column));
        }
    }
}

// The sets are cut out of the stream one at a time: strings holding
// braces, quotes and escapes, names written with escapes, members the
// data passes over, and an edition's file whose first member is an object.
TEST(CardDataReader, CutsEachSetOutOfTheStreamWhateverItsStringsHold)
{
    struct Case {
        const char* What;
        QByteArray Text;
        bool OneEdition;
        std::vector<std::string> Names;  // "code:name" of each card, in order
    };
    const Case cases[] = {
        {"strings with braces, quotes and escapes",
         R"({"meta": {"version": "5.2.2", "note": "} ] { ["}, "data": {"AB\"C": {"code": "ABC", "cards": [)"
         R"({"name": "Brace } \" [ Card", "number": "1", "text": "a \\\" b {"}]}, "DEF": {"cards": [{"name": "Tab\tBack\\", "number": "2"}], "code": "DEF"}}})",
         false, {"ABC:Brace } \" [ Card", "DEF:Tab\tBack\\"}},
        {"names written with escapes", R"({"d\u0061ta": {"Q": {"code": "Q", "\u0063ards": [{"name": "Esc\u00e9", "number": "1"}]}}})",
         false, {"Q:Esc\xC3\xA9"}},
        {"members passed over, meta after data",
         R"({"other": [1, [2, {"data": 3}], "x"], "data": {"Z": {"booster": {"cards": 1}, "code": "Z", "cards": []}}, "meta": {"version": "5.0"}})",
         false, {}},
        {"an edition whose first member is an object",
         R"({"data": {"booster": {"default": {"sheets": {}}}, "cards": [{"name": "One", "number": "1"}], "code": "ONE", "translations": {"x": "y"}}})",
         true, {"ONE:One"}},
        {"empty data", R"({"meta": {}, "data": {}})", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        CardDataRead read;
        const std::vector<CardDataSet> sets = readText(c.Text, &read);
        ASSERT_FALSE(read.Problem.Found()) << read.Problem.Message("data.json").toStdString();
        EXPECT_EQ(read.OneEdition, c.OneEdition);
        std::vector<std::string> names;
        for (const CardDataSet& s : sets)
            for (const CardDataCard& card : s.Cards)
                names.push_back(s.Code + ":" + card.Name);
        EXPECT_EQ(names, c.Names);
    }
}

// A source that tells how much of the text has been read.
struct CountedText final : CardDataSource {
    CardDataText Text;
    size_t BytesRead = 0;
    explicit CountedText(std::string_view t) : Text(t) {}
    std::ptrdiff_t Read(char* to, size_t room) override
    {
        const std::ptrdiff_t n = Text.Read(to, room);
        BytesRead += size_t(std::max<std::ptrdiff_t>(n, 0));
        return n;
    }
    QString Failure() const override { return {}; }
    double Fraction() const override { return Text.Fraction(); }
};

TEST(CardDataReader, HandsEachSetOverBeforeTheRestOfTheTextIsRead)
{
    // 40 sets of some 200 kB each: the first set comes while most of the
    // text is still unread, and the reader stops there when asked.
    std::string text = R"({"meta": {"version": "5.2.2"}, "data": {)";
    const std::string rules(400, 'x');
    for (int s = 0; s < 40; ++s) {
        text += (s ? ",\n" : "") + QStringLiteral("\"S%1\": {\"code\": \"S%1\", \"cards\": [").arg(s).toStdString();
        for (int i = 0; i < 400; ++i)
            text += (i ? "," : "") + QStringLiteral("{\"name\": \"Card %1\", \"number\": \"%1\", \"text\": \"").arg(i).toStdString() +
                    rules + "\"}";
        text += "]}";
    }
    text += "}}";
    CountedText source(text);
    std::vector<size_t> readAtSet;
    const CardDataRead read = ReadCardData(source, [&](CardDataSet& set, double fraction) {
        readAtSet.push_back(source.BytesRead);
        EXPECT_EQ(set.Cards.size(), 400u);
        EXPECT_LT(fraction, 0.5);
        return readAtSet.size() < 3;
    });
    EXPECT_FALSE(read.Problem.Found());
    EXPECT_TRUE(read.Stopped);
    ASSERT_EQ(readAtSet.size(), 3u);
    EXPECT_LT(readAtSet.back(), text.size() / 4);
}

TEST(CardDataReader, RefusesWhatIsNotCardDataNamingFileSetAndCard)
{
    const QByteArray all = qvtest::readFile(fixturePath(QStringLiteral("AllPrintings.json")));
    struct Case {
        const char* What;
        QByteArray Text;
        std::vector<const char*> Words;
    };
    const Case cases[] = {
        {"not JSON", "Card list\nGlimmer Sprite  2\n", {"data.json", "not"}},
        {"an empty file", "", {"data.json", "empty"}},
        {"a cut file", all.left(all.size() * 3 / 5), {"data.json", "not whole JSON"}},
        {"a file cut inside a card", all.left(all.indexOf("Spark deals 1")), {"line ", "set QVX1", "card after Glimmer Sprite", "not whole JSON"}},
        {"a file cut between sets", R"({"data": {"A": {"code": "A", "cards": [{"name": "One", "number": "1"}]}, "B": )",
         {"line 1, column 79", "not whole JSON"}},
        {"a closer that closes nothing", R"({"data": {"ABC": {"code": "ABC", "cards": [}}})", {"set ABC", "'}' closes nothing"}},
        {"a missing comma between sets", "{\"data\": {\"A\": {\"code\": \"A\", \"cards\": []}\n \"B\": {}}}", {"line 2, column 2", "'\"' where ',' or '}' belongs"}},
        {"text after the end", "{\"data\": {}} {}", {"line 1, column 14", "after its end"}},
        {"a damaged set", R"({"data": {"ABC": {"code": "ABC", "cards": [{"name": "Bad", "number": "1" "power": "2"}]}}})", {"set ABC", "card Bad", "JSON"}},
        {"a member of data that is not a set", R"({"data": {"ABC": {"code": "ABC", "cards": []}, "DEF": 5}})", {"line 1, column 55", "set DEF", "not a set"}},
        {"another version", R"({"meta": {"version": "4.6.3"}, "data": {}})", {"version 4.6.3", "version 5"}},
        {"no data", R"({"meta": {"version": "5.2.2"}, "sets": {}})", {"no \"data\""}},
        {"a set without cards", R"({"data": {"ABC": {"code": "ABC", "name": "Alpha Beta"}}})", {"set ABC", "no list of cards"}},
        {"a set without a code", R"({"data": {"ABC": {"name": "Alpha Beta", "cards": []}}})", {"set ABC", "no code"}},
        {"a card without a name", R"({"data": {"ABC": {"code": "ABC", "cards": [{"number": "7"}]}}})",
         {"set ABC", "card number 7", "no name"}},
        {"a card without a number", R"({"data": {"ABC": {"code": "ABC", "cards": [{"name": "Nameless Wonder"}]}}})",
         {"set ABC", "card Nameless Wonder", "no number"}},
        {"a value of the wrong kind", "{\"data\": {\"ABC\": {\"code\": \"ABC\",\n \"cards\": [{\"name\": \"Odd One\", \"number\": 3}]}}}",
         {"line 2", "set ABC", "card Odd One", "\"number\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        CardDataRead read;
        const std::vector<CardDataSet> sets = readText(c.Text, &read);
        ASSERT_TRUE(read.Problem.Found());
        const QString message = read.Problem.Message(QStringLiteral("data.json"));
        for (const char* w : c.Words)
            EXPECT_TRUE(message.contains(QString::fromUtf8(w))) << message.toStdString() << " lacks " << w;
    }
}

TEST(CardDataVocabulary, FieldsInTheMasterListsWords)
{
    const std::string dash = " \xE2\x80\x94 ";
    struct Case {
        std::string (*Make)(std::string_view);
        std::string In, Out;
    };
    const Case cases[] = {
        {StoredCost, "{2}{W}{W}", "2WW"},
        {StoredCost, "{X}{R}", "XR"},
        {StoredCost, "{10}", "10"},
        {StoredCost, "{1}{W/U}{C}", "1{W/U}{C}"},
        {StoredText, "Flying\n{T}: Add {G}{G}.", "Flying\r<T>: Add <G><G>."},
        {StoredText, "{E}{E}: Draw {2/W}.", "{E}{E}: Draw {2/W}."},
        {StoredType, "Creature" + dash + "Elf Warrior", "Smn Elf Warrior"},
        {StoredType, "Creature", "Creature"},
        {StoredType, "Artifact Creature", "Artf Crt"},
        {StoredType, "Artifact Creature" + dash + "Golem", "Artifact Creature - Golem"},
        {StoredType, "Legendary Creature" + dash + "Human Wizard", "Smn Legendary Human Wizard"},
        {StoredType, "Legendary Artifact Creature", "Legd Artf Crt"},
        {StoredType, "Basic Snow Land" + dash + "Island", "Land"},
        {StoredType, "Legendary Land", "Legd Land"},
        {StoredType, "Legendary Artifact", "Legd Art"},
        {StoredType, "Legendary Planeswalker" + dash + "Vexa", "Legendary Planeswalker - Vexa"},
        {StoredType, "Kindred Instant" + dash + "Elf", "Kindred Instant - Elf"},
        {StoredType, "Battle" + dash + "Siege", "Battle - Siege"},
        {StoredType, "Instant", "Instant"},
        {StoredRarity, "common", "C"},
        {StoredRarity, "uncommon", "U"},
        {StoredRarity, "rare", "R2"},
        {StoredRarity, "mythic", "R1"},
        {StoredRarity, "special", "R1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Make(c.In), c.Out) << c.In;

    EXPECT_EQ(StoredColor({"W"}, "Instant"), "W");
    EXPECT_EQ(StoredColor({"U", "R"}, "Instant"), "Gld");
    EXPECT_EQ(StoredColor({}, "Basic Land" + dash + "Forest"), "Lnd");
    EXPECT_EQ(StoredColor({}, "Artifact"), "Art");
    EXPECT_EQ(TourneyOf({{"vintage", "Restricted"}, {"legacy", "Banned"}, {"standard", "Legal"}}), "T1:R T15:B");
    EXPECT_EQ(TourneyOf({{"vintage", "Banned"}, {"standard", "Banned"}, {"modern", "Banned"}, {"legacy", "Banned"}}),
              "T1:B T2:B T15:B E:B");
    EXPECT_EQ(SeqOf("123a"), 123);
    EXPECT_EQ(SeqOf("S7"), 7);
    EXPECT_EQ(SeqOf("\xE2\x98\x85"), 0);
}

TEST(CardDataVocabulary, EveryFaceLayoutIsOnePrintingNamedAsTheCardIsKnown)
{
    std::vector<CardDataSet> sets = readPath(fixturePath("editions/QVX1.json"));
    ASSERT_EQ(sets.size(), 1u);
    const CardDataSetRows rows = PrintingsOfSet(sets[0], false);
    struct Row {
        std::string Cost, Type, Color, PT, Rarity;
    };
    const std::map<std::string, Row> expected = {
        {"Bright Twin", {"2W", "Smn Legendary Angel // Smn Legendary Eldrazi Angel", "W", "3/3", "R2"}},
        {"Dark Twin", {"2B", "Smn Legendary Angel // Smn Legendary Eldrazi Angel", "B", "3/3", "R2"}},
        {"Forest (1)", {"", "Land", "Lnd", "", "C"}},
        {"Forest (2)", {"", "Land", "Lnd", "", "C"}},
        {"Glimmer Sprite", {"1W", "Smn Faerie Scout", "W", "1/1", "C"}},
        {"Long Named Relic of the Endless Archives Beneath the Sunken Cathedral of Tears", {"3", "Artifact - Equipment", "Art", "", "R1"}},
        {"Moonlit Scout // Howling Scout", {"2G", "Smn Human Werewolf // Smn Werewolf", "G", "2/2", "U"}},
        {"Oak Giant // Uproot", {"4G // 1G", "Smn Giant // Sorcery - Adventure", "G", "5/5", "C"}},
        {"Old Stone Circle", {"", "Legd Land", "Lnd", "", "U"}},
        {"Reed Monk // Reed Abbot", {"1G", "Smn Human Monk // Smn Legendary Human Monk", "G", "1/2", "C"}},
        {"Spark // Ember", {"R // 1U", "Instant // Sorcery", "Gld", "", "C"}},
        {"Tidal Gate // Tidal Haven", {"3U", "Sorcery // Land", "U", "", "R2"}},
        {"Vexa, Storm Caller", {"2{U/R}{U/R}", "Legendary Planeswalker - Vexa", "Gld", "4", "R1"}},
    };
    std::map<std::string, Row> got;
    for (const CardDataPrinting& p : rows.Printings)
        got[p.Name] = {p.Cost, p.Type, p.Color, p.PT, p.Rarity};
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [name, row] : expected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(got.count(name));
        const Row& g = got[name];
        EXPECT_EQ(g.Cost, row.Cost);
        EXPECT_EQ(g.Type, row.Type);
        EXPECT_EQ(g.Color, row.Color);
        EXPECT_EQ(g.PT, row.PT);
        EXPECT_EQ(g.Rarity, row.Rarity);
    }
    const auto find = [&](const std::string& name) {
        return *std::find_if(rows.Printings.begin(), rows.Printings.end(), [&](const CardDataPrinting& p) { return p.Name == name; });
    };
    EXPECT_EQ(find("Spark // Ember").Text, "Spark deals 1 damage to any target.\r//\rDraw a card.");
    EXPECT_EQ(find("Glimmer Sprite").Text, "Flying\r<T>: Tap target creature.");
    EXPECT_EQ(find("Glimmer Sprite").Mana, 2);
    EXPECT_EQ(find("Vexa, Storm Caller").Tourney, "T1:R T15:B");
    EXPECT_EQ(find("Forest (1)").Artist, "Ben Grove");
    EXPECT_EQ(find("Forest (2)").CardName, "Forest");
    EXPECT_EQ(rows.TokensLeftOut, 2); // the set's token and a card of a token's layout
    ASSERT_EQ(rows.FacesWithoutFront.size(), 1u);
    EXPECT_EQ(rows.FacesWithoutFront[0]->Name, "Lost Back Face");
    const EditionLegality legality = EditionLegalityOf(rows.Printings);
    EXPECT_EQ(legality.Flags, 7);
    EXPECT_EQ(legality.InPrint, -1);
}

// A master list with a printing the data holds (the user's value, note,
// picture and finish on it) and one it does not, a rulings file and a
// language database with rows of their own, and the configuration's
// Limited Edition Alpha as "A".
struct ImportEnv : TransferEnv {
    QString RulingsPath, LanguagePath;
    ScriptedQuestions Questions;

    ImportEnv()
    {
        QDir().mkpath(Dir.path() + "/data");
        RulingsPath = Dir.path() + "/data/Rulings.Dat";
        LanguagePath = Dir.path() + "/data/Language.mdb";
        CreateRulingsDB(RulingsPath);
        DatabasePtr r = OpenDatabase(RulingsPath);
        r->Execute("INSERT INTO Rulings (Name, Rulings) VALUES ('Old Card', 'an old ruling')");
        r->Close();
        CreateLanguageDB(LanguagePath);
        AddRow(LanguagePath, {{"Name", "Old Card"}, {"German", "Alte Karte"}, {"Note", "mine"}});
        AddRow(LanguagePath, {{"Name", "Glimmer Sprite"}, {"Italian", "Spiritello"}, {"Note", "note kept"}});
        addMaster("Forest (1)", "A",
                  {{"Value", 1.25}, {"Misc", "mine"}, {"Picture", "forest1.jpg"}, {"PrintFormat", "F"}, {"Type", "Old"}});
        addMaster("Homemade Card", "HOME", {{"Value", 3.5}});
        EditionInfo alpha;
        alpha.Name = "Limited Edition Alpha";
        alpha.Abbr = "A";
        alpha.Flags = 1;
        State.EditionDefs[0] = alpha;
        State.EditionCount = 1;
        openMaster();
        (void)OpenRulingsDB(State);
        (void)OpenLanguageDB(State);
    }
    CardDataImportResult import(const QString& path, bool online = false)
    {
        return ImportCardData(State, Questions, CardDataRequest{path, online});
    }
    std::map<QString, std::map<QString, QVariant>> byName(const QString& path, const QString& table, const char* key)
    {
        if (path == RulingsPath)
            CloseRulingsDB(State);
        std::map<QString, std::map<QString, QVariant>> out;
        for (auto& r : rows(path, table))
            out[r.at(key).toString() + (table == "Cards" && r.count("Edition") ? "|" + r.at("Edition").toString() : QString())] = r;
        if (path == RulingsPath)
            (void)OpenRulingsDB(State);
        return out;
    }
    QStringList folderFiles() const
    {
        return QDir(Dir.path()).entryList(QDir::Files, QDir::Name) + QDir(Dir.path() + "/data").entryList(QDir::Files, QDir::Name);
    }
};

TEST(ImportCardData, UpdatesInPlaceKeepsTheUsersFieldsAndCountsWhatItWrote)
{
    ImportEnv env;
    ChangeHistory& history = HistoryOf(env.State);
    const QStringList paths = {env.MasterPath, env.RulingsPath, env.LanguagePath};
    const auto stored = [&env, &paths] {
        CloseRulingsDB(env.State);
        QStringList rows;
        for (const QString& p : paths)
            rows << qvtest::StoredRows(p);
        (void)OpenRulingsDB(env.State);
        return rows;
    };
    const QStringList before = stored();
    const CardDataImportResult r = env.import(fixturePath("AllPrintings.json"));
    ASSERT_TRUE(r.End.Done()) << r.End.Reason.toStdString();

    auto master = env.byName(env.MasterPath, "Cards", "Name");
    const CardDataImportCounts& c = r.Counts;
    EXPECT_EQ(c.Sets, 4);
    EXPECT_EQ(c.Updated, 1);
    EXPECT_EQ(c.Added, 16);  // three Forests and a sorcery of Alpha beside the one held, 13 of the test set
    EXPECT_EQ(c.Kept, 1);
    EXPECT_EQ(int(master.size()), c.Added + c.Updated + c.Kept);

    const auto& forest = master.at("Forest (1)|A");
    EXPECT_EQ(forest.at("Value").toDouble(), 1.25);
    EXPECT_EQ(forest.at("Misc").toString(), "mine");
    EXPECT_EQ(forest.at("Picture").toString(), "forest1.jpg");
    EXPECT_EQ(forest.at("PrintFormat").toString(), "F");
    EXPECT_EQ(forest.at("Type").toString(), "Land");
    EXPECT_EQ(forest.at("Artist").toString(), "Old Painter A");
    EXPECT_EQ(master.at("Forest (3)|A").at("PrintFormat").toString(), "NF");
    EXPECT_EQ(master.at("Grave Tithe|A").at("Tourney").toString(), "T1:B T15:B");
    EXPECT_EQ(master.at("Homemade Card|HOME").at("Value").toDouble(), 3.5);
    const QString longName = "Long Named Relic of the Endless Archives Beneath the Sunken Cathedral of Tears";
    EXPECT_TRUE(master.count(longName + "|QVX1"));
    EXPECT_EQ(master.at("Spark // Ember|QVX1").at("Cost").toString(), "R // 1U");
    EXPECT_EQ(master.at("Glimmer Sprite|QVX1").at("Seq").toInt(), 1);
    EXPECT_FALSE(master.count("Pixel Wisp|QOL"));   // only played online
    EXPECT_FALSE(master.count("Lost Back Face|QVX1"));

    // Alpha keeps its code; the test set is a user edition with the bits of its cards.
    EXPECT_EQ(c.EditionsAdded, 1);
    ASSERT_EQ(env.State.EditionCount, 2);
    const EditionInfo& added = env.State.EditionDefs[1];
    EXPECT_EQ(added.Abbr, "QVX1");
    EXPECT_EQ(added.Name, "Quorvane Test Expansion");
    EXPECT_EQ(added.UserEdition, -1);
    EXPECT_EQ(added.Flags, 7);
    EXPECT_EQ(added.InPrint, -1);

    auto rulings = env.byName(env.RulingsPath, "Rulings", "Name");
    EXPECT_EQ(c.Rulings, 1);
    ASSERT_EQ(rulings.size(), 2u);
    EXPECT_EQ(rulings.at("Glimmer Sprite").at("Rulings").toString(),
              "2024-01-05: The tap needs no mana.\r\n\r\n2024-02-01: It may tap itself.");
    EXPECT_EQ(rulings.at("Old Card").at("Rulings").toString(), "an old ruling");

    CloseLanguageDB(env.State);
    auto language = env.byName(env.LanguagePath, "Cards", "Name");
    ASSERT_EQ(language.size(), 2u);
    const auto& sprite = language.at("Glimmer Sprite");
    EXPECT_EQ(sprite.at("German").toString(), "Schimmergeist");
    EXPECT_EQ(sprite.at("French").toString(), "Sylphe scintillant");
    EXPECT_EQ(sprite.at("Chinese").toString(), QString::fromUtf8("\u95ea\u5149\u7cbe\u7075"));
    EXPECT_FALSE(sprite.at("Japanese").toString().isEmpty());
    EXPECT_EQ(sprite.at("Italian").toString(), "Spiritello");
    EXPECT_EQ(sprite.at("Note").toString(), "note kept");
    EXPECT_EQ(language.at("Old Card").at("German").toString(), "Alte Karte");
    EXPECT_EQ(c.ForeignNames, 4);
    EXPECT_EQ(c.ForeignCards, 1);

    const QString log = QString::fromUtf8(qvtest::readFile(r.LogPath));
    for (const char* words : {"set QOL: played only online", "card Lost Back Face", "3 tokens: left out", "1 names in Russian",
                              "set TQVX: holds no cards"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(words))) << words << "\n" << log.toStdString();
    const int logLines = int(log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size()) - 2; // its heading and end
    EXPECT_EQ(c.NotRead, logLines);
    const QString closing = CardDataCompleteQuestion(c);
    EXPECT_TRUE(closing.contains("16 printings added, 1 updated, 1 kept")) << closing.toStdString();

    // The import is one step: Undo puts the three files and the edition
    // table back together, Redo the import's; nothing of the building is
    // left, and what the history kept goes with it.
    const QStringList after = stored();
    const auto temporaries = [&env] { return env.folderFiles().filter(QStringLiteral(".tmp")); };
    EXPECT_EQ(temporaries().size(), 3) << temporaries().join(' ').toStdString();
    ASSERT_EQ(history.UndoName(env.MasterPath), "Import Card Data");
    ASSERT_TRUE(history.Undo(env.State, env.MasterPath, env.Questions).Done());
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(env.State.EditionCount, 1);
    EXPECT_EQ(env.State.Slots.Master().Table()->RecordCount(), 2);
    ASSERT_EQ(history.RedoName(env.MasterPath), "Import Card Data");
    ASSERT_TRUE(history.Redo(env.State, env.MasterPath, env.Questions).Done());
    EXPECT_EQ(stored(), after);
    EXPECT_EQ(env.State.EditionCount, 2);
    EXPECT_EQ(env.State.Slots.Master().Table()->RecordCount(), 18);
    env.State.History.reset();
    EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(' ').toStdString();
}

// Files as other programs leave them: a master list reached through a
// symbolic link is replaced behind the link (and put back there by Undo);
// a language file another program holds open is not replaced, and nothing
// is built or changed.
TEST(ImportCardData, ALinkStaysALinkAndAFileHeldElsewhereIsLeftAlone)
{
    {
        ImportEnv env;
        ChangeHistory& history = HistoryOf(env.State);
        env.State.Slots.Master().Close();
        QDir().mkpath(env.Dir.path() + "/real");
        const QString real = env.Dir.path() + "/real/master.mdb";
        ASSERT_TRUE(QFile::rename(env.MasterPath, real));
        ASSERT_TRUE(QFile::link(real, env.MasterPath));
        env.openMaster();
        const QString before = qvtest::StoredRows(real);
        ASSERT_TRUE(env.import(fixturePath("AllPrintings.json")).End.Done());
        EXPECT_TRUE(QFileInfo(env.MasterPath).isSymLink());
        EXPECT_EQ(env.rows(real).size(), 18u);
        ASSERT_TRUE(history.Undo(env.State, env.MasterPath, env.Questions).Done());
        EXPECT_TRUE(QFileInfo(env.MasterPath).isSymLink());
        EXPECT_EQ(qvtest::StoredRows(real), before);
    }
    if (!qvtest::ChildProgramsCanStart())
        GTEST_SKIP() << "the other program is the sqlite3 shell";
    {
        ImportEnv env;
        qvtest::OtherProgram other(env.LanguagePath);
        ASSERT_EQ(other.Run("SELECT count(*) FROM Cards;"), "2");
        std::map<QString, QByteArray> bytes;
        for (const QString& f : {env.MasterPath, env.RulingsPath})
            bytes[f] = qvtest::readFile(f);
        const QStringList files = env.folderFiles();
        const CardDataImportResult r = env.import(fixturePath("AllPrintings.json"));
        EXPECT_FALSE(r.End.Done());
        EXPECT_TRUE(r.End.Reason.contains("is open in another program")) << r.End.Reason.toStdString();
        EXPECT_TRUE(r.End.Reason.contains("Nothing was changed."));
        for (const auto& [f, b] : bytes)
            EXPECT_EQ(qvtest::readFile(f), b) << f.toStdString();
        EXPECT_EQ(env.folderFiles(), files);
        EXPECT_EQ(other.Run("SELECT count(*) FROM Cards;"), "2");
        EXPECT_FALSE(env.State.Slots.Master().Path().isEmpty());
    }
}

TEST(ImportCardData, CompressedFilesAndAFolderOfEditionsGiveTheSameMaster)
{
    QStringList plain;
    {
        ImportEnv env;
        ASSERT_TRUE(env.import(fixturePath("AllPrintings.json")).End.Done());
        for (const auto& [key, row] : env.byName(env.MasterPath, "Cards", "Name"))
            plain << key + "|" + row.at("Type").toString() + "|" + row.at("Cost").toString();
    }
    for (const char* input : {"AllPrintings.json.gz", "AllPrintings.json.zip", "editions"}) {
        SCOPED_TRACE(input);
        ImportEnv env;
        const CardDataImportResult r = env.import(fixturePath(QString::fromLatin1(input)));
        ASSERT_TRUE(r.End.Done()) << r.End.Reason.toStdString();
        QStringList got;
        for (const auto& [key, row] : env.byName(env.MasterPath, "Cards", "Name"))
            got << key + "|" + row.at("Type").toString() + "|" + row.at("Cost").toString();
        EXPECT_EQ(got, plain);
    }
}

TEST(ImportCardData, BadInputAndCancelLeaveEveryFileAsItWas)
{
    const QByteArray all = qvtest::readFile(fixturePath(QStringLiteral("AllPrintings.json")));
    struct Case {
        const char* What;
        QByteArray Text;  // the file imported; empty: the fixture, cancelled
        int CancelAt;
        const char* Words;
    };
    const Case cases[] = {
        {"a cut file", all.left(all.size() / 2), 0, "cut.json"},
        {"not card data", "{\"meta\": {\"version\": \"5.2\"}, \"data\": {\"XYZ\": {\"code\": \"XYZ\", \"cards\": [{\"name\": \"Only Name\"}]}}}",
         0, "set XYZ, card Only Name"},
        {"cancelled", QByteArray(), 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ImportEnv env;
        const QStringList before = env.folderFiles();
        std::map<QString, QByteArray> bytes;
        for (const QString& f : {env.MasterPath, env.RulingsPath, env.LanguagePath})
            bytes[f] = qvtest::readFile(f);
        QString input = fixturePath("AllPrintings.json");
        if (!c.Text.isEmpty()) {
            input = env.file("cut.json");
            qvtest::writeFile(input, c.Text);
        }
        if (c.CancelAt > 0) {
            const int at = env.Ui.Box.StepCount + c.CancelAt;
            env.Ui.Box.OnStep = [&env, at](int count) {
                if (count == at)
                    env.Ui.Box.ButtonClicked();
            };
        }
        const CardDataImportResult r = env.import(input);
        EXPECT_FALSE(r.End.Done());
        if (c.Words)
            EXPECT_TRUE(r.End.Reason.contains(QString::fromUtf8(c.Words))) << r.End.Reason.toStdString();
        else
            EXPECT_TRUE(r.End.Cancelled());
        for (const auto& [f, b] : bytes)
            EXPECT_EQ(qvtest::readFile(f), b) << f.toStdString();
        QStringList after = env.folderFiles();
        after.removeAll("cut.json");
        after.removeAll("CardDataErr.txt");
        EXPECT_EQ(after, before);
        EXPECT_EQ(env.State.EditionCount, 1);
        // The files are open again where they were.
        EXPECT_FALSE(env.State.Slots.Master().Path().isEmpty());
    }
}

// The edition table goes to the settings file with the three files, and
// back with the undo. An import cut short after its journal (here: the
// settings file cannot take the table, and a kill before the last file took
// its name) is finished by the next start from the journal.
TEST(ImportCardData, FilesAndEditionsTogetherOrFinishedByTheNextStart)
{
    const auto savedAbbrs = [](const AppState& st) {
        IniFile ini;
        EXPECT_TRUE(ini.load(SettingsFilePath(st)));
        QStringList abbrs;
        for (int n = 1; n <= ini.value("Editions", "Edition Count").toInt(); ++n)
            abbrs << ini.value("Editions", QStringLiteral("Edition #%1 Abbr").arg(n)) + "/" +
                         ini.value("Editions", QStringLiteral("Edition #%1 Flags").arg(n));
        return abbrs;
    };
    const QString journal = QStringLiteral("CardDataImport.pending");
    {
        ImportEnv env;
        ChangeHistory& history = HistoryOf(env.State);
        const CardDataImportResult r = env.import(fixturePath("AllPrintings.json"));
        ASSERT_TRUE(r.End.Done()) << r.End.Reason.toStdString();
        EXPECT_EQ(savedAbbrs(env.State), QStringList{"QVX1/7"});
        EXPECT_FALSE(QFileInfo::exists(env.State.AppDir + journal));
        ASSERT_TRUE(history.Undo(env.State, env.MasterPath, env.Questions).Done());
        EXPECT_EQ(savedAbbrs(env.State), QStringList());
    }
    {
        ImportEnv env;
        const QByteArray oldLanguage = qvtest::readFile(env.LanguagePath);
        const QString settings = SettingsFilePath(env.State);
        QDir().mkpath(settings + "/in the way");  // a folder where the file belongs
        const CardDataImportResult r = env.import(fixturePath("AllPrintings.json"));
        ASSERT_TRUE(r.End.Done()) << r.End.Reason.toStdString();
        ASSERT_EQ(env.Questions.Asks.size(), 1u);
        EXPECT_TRUE(env.Questions.Asks[0].Prompt.contains("saved when the program starts next"));
        EXPECT_TRUE(QFileInfo::exists(env.State.AppDir + journal));
        QDir(settings).removeRecursively();
        // As a kill leaves it before the last file took its name: the new
        // language file still under the name it was built under, the old
        // one in its place.
        IniFile pending;
        ASSERT_TRUE(pending.load(env.State.AppDir + journal));
        const QString built = pending.value("Files", "File #3 Built");
        ASSERT_EQ(pending.value("Files", "File #3 Target"), env.LanguagePath);
        CloseLanguageDB(env.State);
        ASSERT_TRUE(QFile::rename(env.LanguagePath, built));
        qvtest::writeFile(env.LanguagePath, oldLanguage);
        ASSERT_TRUE(env.byName(env.LanguagePath, "Cards", "Name").at("Glimmer Sprite").at("German").toString().isEmpty());

        // The next start: the configuration's editions, none of the user's.
        ScriptedAppState next(env.Dir.path());
        next.State.EditionDefs = {env.State.EditionDefs[0]};
        next.State.EditionCount = 1;
        const Outcome finished = FinishFileSwitch(next.State);
        EXPECT_TRUE(finished.Done());
        EXPECT_TRUE(finished.ToTell());
        ASSERT_EQ(next.State.EditionCount, 2);
        EXPECT_EQ(next.State.EditionDefs[0].Abbr, "A");
        EXPECT_EQ(next.State.EditionDefs[1].Abbr, "QVX1");
        EXPECT_EQ(next.State.EditionDefs[1].InPrint, -1);
        EXPECT_EQ(savedAbbrs(next.State), QStringList{"QVX1/7"});
        EXPECT_FALSE(QFileInfo::exists(env.State.AppDir + journal));
        // The three files are the new ones; nothing more to finish.
        EXPECT_EQ(env.byName(env.MasterPath, "Cards", "Name").size(), 18u);
        EXPECT_EQ(env.byName(env.LanguagePath, "Cards", "Name").at("Glimmer Sprite").at("German").toString(), "Schimmergeist");
        EXPECT_FALSE(QFileInfo::exists(built));
        EXPECT_FALSE(FinishFileSwitch(next.State).ToTell());
    }
}

} // namespace
