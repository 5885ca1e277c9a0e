/*
 * Checks how price lists are read and merged into the Value column of a card database, at three
 * levels. Single lines go through ParsePriceLine, whole lists through MergePriceListFile, and
 * complete commands through the menu with scripted answers. A merge is judged by what it leaves
 * behind: the stored values, the counts and ending in its result, and the error file, which is
 * compared text for text. The fixtures supply the database, either seven rows built for the
 * purpose or copies of the shipped master list, while the menu tests run a whole program. Scripted
 * answers must be in place before a command is triggered, because the command uses them up while
 * it runs.
 */
#include "support/grid_numbers.h"
#include "app/first_start.h"
#include "db/master_list.h"
#include "app/program_kit.h"
#include "app/ui/ui_command_questions.h"
#include "db/grid_slot.h"
#include "transfer/price_list.h"
#include "transfer/price_merge.h"
#include "transfer/transfer_fixture.h"
#include "transfer/ui/edition_form.h"

#include "support/card_file_builder.h"
#include "support/modal_answer.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// A price of -1 can stand for "no number" because no line in the tables is expected to read as a
// negative price: "Lightning Bolt,-1.52," itself expects NoNumber. The exact comparison with it is
// sound, as the same constant is put into the row and compared later.
constexpr float NoNumber = -1; // the price field holds no number

// One row of a parsing table. When Read is false the line must give no result at all, and Name,
// Tag and Price are then not looked at, so those rows carry empty strings and 0 as fillers. That 0
// is not an expected price, unlike the 0.0f of the "Zero" row, which must be read as a number.
struct LineCase {
    const char* Line;
    bool Read;
    const char* Name;
    const char* Tag;
    float Price;
};

// Parses each line as a list of the given kind and compares the parts. Three outcomes are told
// apart: no result, a result whose price field gives no number, and a result with a price. The
// middle one matters to the merge, which reports such a line with its card name instead of
// treating it as no price line.
void checkTable(int kind, const std::vector<LineCase>& cases)
{
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.Line);
        const std::optional<PriceLine> p = ParsePriceLine(kind, QString::fromUtf8(c.Line));
        // ASSERT leaves only this helper, so a wrong Read value skips the remaining rows of the
        // table while the calling test goes on. It also has to come before the early continue,
        // which would otherwise hide a line that was wrongly refused.
        ASSERT_EQ(bool(p), c.Read);
        if (!p)
            continue;
        EXPECT_EQ(p->Name, QString::fromUtf8(c.Name));
        EXPECT_EQ(p->Tag, QString::fromUtf8(c.Tag));
        EXPECT_EQ(p->PriceRead, c.Price != NoNumber) << p->PriceText.toStdString();
        if (c.Price != NoNumber) {
            EXPECT_FLOAT_EQ(p->Price, c.Price);
        }
    }
}

// A card database of seven rows and the helpers to merge into it. Questions takes State by
// reference to its initialiser, which works because TransferEnv is a base and is constructed
// before the members.
struct PriceMergeTest : TransferEnv, ::testing::Test {
    QString db;
    UiCommandQuestions Questions{State};
    // The order of these rows is the index order of every vector compared with values(): 0 Serra
    // Angel, 1 Serra Angel (1), 2 the Friend, 3 Shock TP, 4 Shock TE, 5 the foil Shock TP, 6
    // Forest. Each starts at 0.1, so an entry of 0.1 in an expected vector means that the merge
    // left the row alone. A row added anywhere but at the end shifts all those vectors.
    PriceMergeTest()
    {
        State.Settings.CardValueFactor = 1.0f;
        db = qvtest::CardFileBuilder(file("prices.mdb"))
                 .Create([](const QString& p) { CreateInventoryDB(p); })
                 .Defaults({{"Rarity", "C"}, {"PrintFormat", "NF"}, {"Value", 0.1}})
                 .Row({{"Name", "Serra Angel"}, {"Edition", "4E"}})
                 .Row({{"Name", "Serra Angel (1)"}, {"Edition", "RV"}})
                 .Row({{"Name", "Serra Angel's Friend"}, {"Edition", "4E"}})
                 .Row({{"Name", "Shock"}, {"Edition", "TP"}})
                 .Row({{"Name", "Shock"}, {"Edition", "TE"}})
                 .Row({{"Name", "Shock"}, {"Edition", "TP"}, {"PrintFormat", "F"}})
                 .Row({{"Name", "Forest"}, {"Edition", "4E"}})
                 .Build();
    }
    // The path is the same on each call, so a later call replaces the text behind a path kept from
    // an earlier one; two lists cannot be held side by side. The file name also appears in the
    // expected refusal messages ("list.txt is not a generic price list").
    QString list(const QByteArray& text)
    {
        const QString p = file("list.txt");
        qvtest::writeFile(p, text);
        return p;
    }
    // The vectors built here are mostly compared for exact equality. A price of 0.30 must
    // therefore be stored as the double 0.3; a float widened to double, about 0.30000001, would
    // not match.
    std::vector<double> values() const
    {
        std::vector<double> out;
        for (const auto& r : rows(db))
            out.push_back(r.at("Value").toDouble());
        return out;
    }
    // The file ends with a line end, so splitting it leaves one empty string after "--- end of
    // list ---", which is dropped here. The last element goes unconditionally: if the final line
    // end were missing, the end line itself would be lost and the comparison would fail.
    QStringList log() const
    {
        QStringList l = QString::fromUtf8(qvtest::readFile(State.AppDir + "PriceErr.txt")).split("\r\n");
        l.removeLast();
        return l;
    }
};

// A dealer line needs 7 or 8 commas; the rows with 6 and 9 are refused. The price runs to the
// first comma that a blank follows, which lets "$1,200.00, R" read as 1200 but makes the whole
// rest of "No blank after,1,2,3,4,5,6,7" the price, and so no number. Brackets after the name
// become the tag: "(4th)" gives 4E, "(te)" gives TP, an unknown word is kept in capitals, and an
// unclosed "(76" gives none. "(Big Furry Monster)" stays part of its name.
TEST(PriceList, DealerLines)
{
    checkTable(NonFoilList,
               {
                   {"Lightning Bolt (4th),0.25, C, Red, a, b, c, d", true, "Lightning Bolt", "4E", 0.25f},
                   {"Alexi, Zephyr Mage,1.50, R, Blue, a, b, c, d", true, "Alexi, Zephyr Mage", "", 1.5f},
                   {"Alexi Zephyr Mage,2, R, Blue, a, b, c, d", true, "Alexi, Zephyr Mage", "", 2.0f},
                   {"Mox (A),$1,200.00, R, x, a, b, c", true, "Mox", "AL", 1200.0f},
                   {"Shock (te),0.10, C, Red, a, b, c, d", true, "Shock", "TP", 0.1f},
                   {"Plague Rats (Strange),1, C, Black, a, b, c, d", true, "Plague Rats", "STRANGE", 1.0f},
                   {"Forest (76,0.05, L, Land, a, b, c, d", true, "Forest", "", 0.05f},
                   {"B.F.M. (Big Furry Monster),3, R, Black, a, b, c, d", true, "B.F.M. (Big Furry Monster)", "", 3.0f},
                   {"Free Card,n/a, C, Red, a, b, c, d", true, "Free Card", "", NoNumber},
                   {"Zero,0.00, C, Red, a, b, c, d", true, "Zero", "", 0.0f},
                   {"No blank after,1,2,3,4,5,6,7", true, "No blank after", "", NoNumber},
                   {"Card,Price,Rarity,Color,Type,Set,Stock,Condition", true, "Card", "", NoNumber},
                   {"Six commas,1, C, Red, a, b, c", false, "", "", 0},
                   {"Nine,commas,1, C, Red, a, b, c, d, e", false, "", "", 0},
                   {"no comma at all", false, "", "", 0},
                   {"A Name Longer Than Forty Characters In All Here (5th),1, C, a, b, c, d, e", true,
                    "A Name Longer Than Forty Characters In All Here", "5E", 1.0f},
               });
    // These two mappings are called directly because no line of the table above goes through them:
    // the name with its irregular capitals, and a tag that is a word rather than a short code.
    EXPECT_EQ(DealerNameFix("grevin IL-vec"), "Greven il-Vec");
    EXPECT_EQ(DealerEditionTag("arena"), "69");
}

// What ends the name decides how the rest is read. A TAB wins over a semicolon ("Ach; Hans" stays
// whole), and two blanks win over an earlier comma, so "Lightning Bolt,1.52  foil" has 1.52 in its
// name. In the rows holding both a semicolon and a comma, the one that comes first ends the name.
// A single blank ends nothing, which is why "Bolt 1.00" is not read.
TEST(PriceList, GenericLines)
{
    // NoNumber covers both text that is no number and a number that can be read two ways.
    // "1,234.56" and "1.234,56" are clear because the last separator must be the decimal one, and
    // "$1,234,567" because a decimal point cannot occur twice. "1,234" after a TAB has neither
    // clue and gives no price.
    checkTable(GenericList, {
                                {"Lightning Bolt  0.25", true, "Lightning Bolt", "", 0.25f},
                                {"Lightning Bolt,0.25", true, "Lightning Bolt", "", 0.25f},
                                {"Lightning Bolt,  0.25", true, "Lightning Bolt", "", 0.25f},
                                {"Lightning Bolt  ,0.25", true, "Lightning Bolt", "", 0.25f},
                                {"Serra Angel (1)  $2,50", true, "Serra Angel (1)", "", 2.5f},
                                {"  Lightning Bolt 1", true, "", "", NoNumber},
                                {"Bolt", false, "", "", 0},
                                {"Bolt1", false, "", "", 0},
                                {"Bolt 1.00", false, "", "", 0},
                                {"abc, 1", true, "abc", "", 1.0f},
                                // The field after the name, up to the next separator.
                                {"Lightning Bolt,1.52,", true, "Lightning Bolt", "", 1.52f},
                                {"Lightning Bolt,1.52,4E,", true, "Lightning Bolt", "", 1.52f},
                                {"Lightning Bolt,0.5,   ", true, "Lightning Bolt", "", 0.5f},
                                {"Lightning Bolt,,1.52", true, "Lightning Bolt", "", 1.52f},
                                {"Lightning Bolt  1.52,", true, "Lightning Bolt", "", 1.52f},
                                {"Lightning Bolt  1.52, NM", true, "Lightning Bolt", "", 1.52f},
                                {"Lightning Bolt  1.52  4E", true, "Lightning Bolt", "", 1.52f},
                                {"Lightning Bolt,1.52  foil", true, "Lightning Bolt,1.52", "", NoNumber},
                                {"Lightning Bolt,4E,1.52", true, "Lightning Bolt", "", NoNumber},
                                // Names and values in double quotes.
                                {"\"Lightning Bolt\",\"1.52\",", true, "Lightning Bolt", "", 1.52f},
                                {"\"Borrowing 100,000 Arrows\",0.25,", true, "Borrowing 100,000 Arrows", "", 0.25f},
                                {"\"Ach! Hans, Run!\"\"\",2,", true, "Ach! Hans, Run!\"", "", 2.0f},
                                {"\"Borrowing 100,000 Arrows\"  0.25", true, "Borrowing 100,000 Arrows", "", 0.25f},
                                {"\"Lightning Bolt\"", false, "", "", 0},
                                {"\"Unclosed,1.00", true, "\"Unclosed", "", 1.0f},
                                // Thousands and decimal separators, either way round.
                                {"\"Black Lotus\",\"1,234.56\",", true, "Black Lotus", "", 1234.56f},
                                {"\"Black Lotus\",\"1.234,56\",", true, "Black Lotus", "", 1234.56f},
                                {"Black Lotus  1,234.56", true, "Black Lotus", "", 1234.56f},
                                {"Black Lotus  1.234,56", true, "Black Lotus", "", 1234.56f},
                                {"Black Lotus  1 234,56", true, "Black Lotus", "", 1234.56f},
                                {"Black Lotus  $1,234,567", true, "Black Lotus", "", 1234567.0f},
                                {"Black Lotus  2,50 \xe2\x82\xac", true, "Black Lotus", "", 2.5f},
                                // No number: reported, never guessed.
                                {"Lightning Bolt,n/a,", true, "Lightning Bolt", "", NoNumber},
                                {"Lightning Bolt,1.52.3,", true, "Lightning Bolt", "", NoNumber},
                                {"Lightning Bolt,-1.52,", true, "Lightning Bolt", "", NoNumber},
                                {"Lightning Bolt,1e5,", true, "Lightning Bolt", "", NoNumber},
                                {"Lightning Bolt  12 34", true, "Lightning Bolt", "", NoNumber},
                                {"Lightning Bolt  1,23.45", true, "Lightning Bolt", "", NoNumber},
                                {"Card Name,Price,", true, "Card Name", "", NoNumber},
                                // Lists of TABs and of semicolons: the comma is the decimal point.
                                {"Lightning Bolt\t1,50", true, "Lightning Bolt", "", 1.5f},
                                {"Lightning Bolt\t1.52\tNM", true, "Lightning Bolt", "", 1.52f},
                                {"\"Lightning Bolt\"\t2,25", true, "Lightning Bolt", "", 2.25f},
                                {"Ach; Hans\t2", true, "Ach; Hans", "", 2.0f},
                                {"Lightning Bolt\t1,234", true, "Lightning Bolt", "", NoNumber},
                                {"\tLightning Bolt", true, "", "", NoNumber},
                                {"Lightning Bolt;1,50", true, "Lightning Bolt", "", 1.5f},
                                {"Lightning Bolt;1,50;4E;", true, "Lightning Bolt", "", 1.5f},
                                {"\"Lightning Bolt\";\"0,75\"", true, "Lightning Bolt", "", 0.75f},
                                {"Lightning Bolt;  1,50", true, "Lightning Bolt", "", 1.5f},
                                {"Lightning Bolt,1.52,note; x", true, "Lightning Bolt", "", 1.52f},
                            });
}

TEST_F(PriceMergeTest, GenericListMatchesNamesNotPatterns)
{
    State.Settings.CardValueFactor = 2.0f;
    const QString l = list("Serra Angel  1.25\r\n"
                           "\r\n"
                           "*  5.00\n"
                           "Ser?a Angel  7\n"
                           "Free  0\n"
                           "Shock,0.5\n"
                           "A Card Name Of Thirty Letters!  3\n"
                           "Shock  0.75");
    const PriceMergeResult r = MergePriceListFile(State, Questions, GenericList, l, db, "SELECT * FROM Cards ");
    EXPECT_EQ(r.Updated, 5); // both Serra Angels and every Shock, each once
    // The factor of 2 applies to the list's prices only: 1.25 becomes 2.5 and the later Shock
    // price 0.75 becomes 1.5, while untouched rows keep 0.1 and do not become 0.2. The first Shock
    // price would have left 1.0.
    EXPECT_EQ(values(), (std::vector<double>{2.5, 2.5, 0.1, 1.5, 1.5, 1.5, 0.1}));
    EXPECT_EQ(r.NotFound, 3);
    // "Free" is in no row of the database, yet it counts here and not in NotFound: a price of 0
    // sets a line aside before its card is missed.
    EXPECT_EQ(r.ZeroPrice, 1);
    EXPECT_EQ(r.Repeated, 1);
    // A name is padded to 29 characters and its detail follows on the same line. The name of
    // thirty letters does not fit, so its detail goes to a line of its own behind 29 blanks.
    // Prices are quoted as the list writes them, 0.75 and 0.5, not multiplied by the factor.
    EXPECT_EQ(log(), QStringList({"Error Log of Cards that could not be updated", "",
                                  "*" + QString(28, ' ') + "Edition=(none)",
                                  "Ser?a Angel" + QString(18, ' ') + "Edition=(none)",
                                  "Free" + QString(25, ' ') + "Price 0 is 0: passed over (line 5)",
                                  "A Card Name Of Thirty Letters!", QString(29, ' ') + "Edition=(none)",
                                  "Shock" + QString(24, ' ') + "Price 0.75 (line 8) replaces 0.5 of line 6", "",
                                  "Lines passed over for a price of 0: 1", "Lines pricing a card of an earlier line: 1",
                                  "--- end of list ---"}));
}

// A dealer list is bound to a print format and, where a line has a tag, to that edition. "(TE)" is
// read as tag TP, so of the three Shock rows only index 3 is priced: index 4 is of edition TE and
// index 5 is foil. The Forest tags 76 and 77 match no row, as the only Forest is of 4E.
TEST_F(PriceMergeTest, DealerListsKeepToTheirPrintFormatAndTag)
{
    const QString l = list("Shock (TE),0.30, C, Red, a, b, c, d\r\n"
                           "Forest (76),0.05, L, Land, a, b, c, d\r\n"
                           "Forest (77),0.05, L, Land, a, b, c, d\r\n"
                           "Serra Angel,0.00, U, White, a, b, c, d\r\n");
    PriceMergeResult r = MergePriceListFile(State, Questions, NonFoilList, l, db, "SELECT * FROM Cards ");
    EXPECT_EQ(r.Updated, 1);
    EXPECT_EQ(values(), (std::vector<double>{0.1, 0.1, 0.1, 0.3, 0.1, 0.1, 0.1}));
    EXPECT_EQ(r.Repeated, 0); // the two Forest lines price no row
    EXPECT_EQ(r.ZeroPrice, 1);
    EXPECT_EQ(log(), QStringList({"Error Log of Cards that could not be updated", "",
                                  "Forest" + QString(23, ' ') + "Edition=76",
                                  "Forest" + QString(23, ' ') + "Edition=77",
                                  "Serra Angel" + QString(18, ' ') + "Price 0.00 is 0: passed over (line 4)", "",
                                  "Lines passed over for a price of 0: 1", "--- end of list ---"}));
    // The foil list updates the foil row only, within the chosen editions.
    r = MergePriceListFile(State, Questions, FoilList, l, db, "SELECT * FROM Cards WHERE [Edition] IN (\"TP\")");
    EXPECT_EQ(r.Updated, 1);
    // The second merge works on the database the first one left, so index 3 still holds the 0.3 of
    // the non-foil list, and index 5, the foil Shock, is what this merge adds.
    EXPECT_EQ(values(), (std::vector<double>{0.1, 0.1, 0.1, 0.3, 0.1, 0.3, 0.1}));
}

// Goes through the endings that change nothing: Refused for a file that is no price list,
// Cancelled by the user and Failed for a database that cannot be opened. Updated is -1 for these,
// not 0, because a finished merge may rightly update 0 rows, as the sample foil list does. The
// refusals come before anything that could write an error file, so that its absence can be
// checked.
TEST_F(PriceMergeTest, EmptyListCancelAndFailure)
{
    // A list with no price line in it is no price list.
    PriceMergeResult r = MergePriceListFile(State, Questions, GenericList, list("\r\n\r\n"), db, "SELECT * FROM Cards ");
    EXPECT_EQ(r.Updated, -1);
    EXPECT_EQ(r.End.End, Outcome::Ending::Refused);
    EXPECT_EQ(r.End.Style, msgstyle::Exclamation);
    EXPECT_EQ(r.End.Reason, "list.txt is not a generic price list.\rNone of its lines holds a card name and "
                                "a price in the form\r\nCardName (2 spaces) Value\r\nor CardName,Value.\r"
                                "All of its lines are empty.\rNo prices were changed.");
    EXPECT_FALSE(QFile::exists(State.AppDir + "PriceErr.txt"));

    // Lists that are none: each named line with why it is not read, or the cause.
    const struct {
        const char* What;
        int Kind;
        QByteArray Text;
        const char* Why;
    } refused[] = {
        {"no separator", GenericList, "Prices of May\r\nSerra Angel 1.50\r\nx\r\n",
         "Line 1: no TAB, two blanks, semicolon or comma follows a card name.\r"
         "Line 2: no TAB, two blanks, semicolon or comma follows a card name.\r"
         "Line 3: it is too short for a card name and a price."},
        {"no numbers", GenericList, "Card  Price\r\n\r\nShock  n/a\r\nForest  ?\r\nBolt  -\r\n",
         "Line 1: the price \"Price\" is no number.\rLine 3: the price \"n/a\" is no number.\r"
         "Line 4: the price \"?\" is no number.\r(and 1 more)"},
        {"a generic list as a dealer list", NonFoilList, "Shock,0.25,\r\n",
         "Line 1: it holds 2 commas where a Magic Traders line holds 7 or 8."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.What);
        r = MergePriceListFile(State, Questions, c.Kind, list(c.Text), db, "SELECT * FROM Cards ");
        EXPECT_EQ(r.End.End, Outcome::Ending::Refused);
        EXPECT_TRUE(r.End.Reason.contains(QString("\r") + c.Why + "\rNo prices were changed.")) << r.End.Reason.toStdString();
    }
    // The length of 16 is spelled out because the text holds a zero byte, at which a plain C
    // string would end: 13 bytes of price line with its line end, then three control bytes. The
    // good first line does not rescue the list.
    r = MergePriceListFile(State, Questions, GenericList, list(QByteArray("Shock  0.25\r\n\0\x01\x02", 16)), db,
                           "SELECT * FROM Cards ");
    EXPECT_EQ(r.End.Reason, "list.txt holds bytes that no text file holds: it is no price list.\rNo prices were changed.");
    EXPECT_FALSE(QFile::exists(State.AppDir + "PriceErr.txt"));

    // Clicks the progress box's button from the third step on, so that the cancel arrives while
    // the merge is under way and not before it starts. Forest, the first line of the list, must
    // still be at 0.1 afterwards: a cancelled merge leaves no partial prices.
    Ui.Box.OnStep = [this](int n) {
        if (n > 2)
            Ui.Box.ButtonClicked();
    };
    r = MergePriceListFile(State, Questions, GenericList, list("Forest  1\r\nShock  2\r\n"), db, "SELECT * FROM Cards ");
    EXPECT_EQ(r.Updated, -1);
    EXPECT_EQ(r.End.End, Outcome::Ending::Cancelled);
    EXPECT_EQ(r.End.Reason, "Update prices canceled\rNo prices were changed");
    EXPECT_EQ(r.End.Style, msgstyle::Exclamation);
    EXPECT_DOUBLE_EQ(values()[6], 0.1);
    // Without this reset the next merge could be cancelled too, and the missing database would not
    // be what ends it.
    Ui.Box.OnStep = nullptr;

    r = MergePriceListFile(State, Questions, GenericList, list("Forest  1\r\n"), file("no such.mdb"), "SELECT * FROM Cards ");
    EXPECT_EQ(r.Updated, -1);
    EXPECT_EQ(r.End.End, Outcome::Ending::Failed);
    EXPECT_EQ(r.End.Style, msgstyle::Critical);
    EXPECT_TRUE(r.End.Reason.startsWith("Price Merge Error\r"));
    // Holds for every merge of this test: MergePriceListFile hands its ending back in the result
    // and shows no message itself, leaving that to the caller. A message added inside it would
    // tell the user the same thing twice.
    EXPECT_TRUE(Ui.Messages.empty()) << "the window tells how the merge ended";
}

// Price lists of other separators, encodings and line ends: each is read as
// the list it is, and each line that gives no price is in the error file
// with its number and why (with how the list was read at the end).
TEST_F(PriceMergeTest, ListsOfEachSeparatorEncodingAndLineEnd)
{
    // Encodes the text as UTF-16 in either byte order, with or without the byte order mark. "S"
    // (0x53) becomes the bytes 00 53 in big-endian order and 53 00 in little-endian order.
    const auto utf16 = [](const char* text, bool mark, bool bigEndian) {
        const QString t = QString::fromUtf8(text);
        QByteArray out;
        if (mark)
            out += bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
        for (const QChar c : t) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            // The explicit length of 1 keeps the zero byte that every ASCII character has here;
            // built from a C string, that byte would vanish and the text would be plain ASCII
            // again.
            out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1} : QByteArray{&lo, 1} + QByteArray{&hi, 1};
        }
        return out;
    };
    const QString at30 = QString(29 - 6, ' '); // after "Forest"
    // In each case one line prices a card, or none does, and the reported lines must show both the
    // reason and the way the file was read. Notes on the reading follow an empty line at the end.
    // The lone "Black Lotus  1.234" is still a finished merge: a price that reads two ways shows
    // that the file is a price list, whereas a list with no numbers at all is refused.
    const struct Case {
        const char* What;
        QByteArray Text;
        std::vector<double> Values; // Serra Angel 4E, Serra Angel (1), Friend, Shock TP, TE, TP foil, Forest
        QStringList Reported;       // the lines of the error file after its title and empty line
    } cases[] = {
        {"TAB-separated", "Serra Angel\t1,50\r\nShock\t0,25\tNM\r\nForest\tn/a\r\n",
         {1.5, 1.5, 0.1, 0.25, 0.25, 0.25, 0.1},
         {"Forest" + at30 + "Price \"n/a\" is no number (line 3)"}},
        {"semicolon-separated", "Serra Angel;1,50;4E\r\nForest;1.234\r\nShock;0,30;\r\n",
         {1.5, 1.5, 0.1, 0.3, 0.3, 0.3, 0.1},
         {"Forest" + at30 + "Price \"1.234\" reads two ways: 1.234 or 1234 (line 2)"}},
        {"UTF-16 with its mark", utf16("Serra Angel  1.50\r\nForest  x\r\n", true, false),
         {1.5, 1.5, 0.1, 0.1, 0.1, 0.1, 0.1},
         {"Forest" + at30 + "Price \"x\" is no number (line 2)", "", "The list was read in UTF-16."}},
        {"UTF-16 big-endian without a mark", utf16("Shock  2\nForest  x\n", false, true),
         {0.1, 0.1, 0.1, 2, 2, 2, 0.1},
         {"Forest" + at30 + "Price \"x\" is no number (line 2)", "", "The list was read in UTF-16."}},
        {"lines ended by CR alone", "Serra Angel  1.50\rForest  x\rShock  3\r",
         {1.5, 1.5, 0.1, 3, 3, 3, 0.1},
         {"Forest" + at30 + "Price \"x\" is no number (line 2)", "",
          "The list was read with lines ended by a carriage return alone."}},
        {"a lone line whose price reads two ways", "Black Lotus  1.234",
         {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1},
         {"Black Lotus" + QString(18, ' ') + "Price \"1.234\" reads two ways: 1.234 or 1234 (line 1)"}},
        {"a line of no shape among price lines", "Shock  1\r\nprices of May\r\n",
         {0.1, 0.1, 0.1, 1, 1, 1, 0.1},
         {"Line 2 is no price line (no TAB, two blanks, semicolon or comma follows a card name): prices of May", "",
          "Lines passed over as no price line: 1"}},
    };
    for (const Case& c : cases) {
        // All cases share one database, so every value is first set back to 0.1. Otherwise the 1.5
        // stored for Serra Angel by the first case would still stand in the big-endian case, which
        // expects 0.1. The database is closed again before the merge opens it.
        SCOPED_TRACE(c.What);
        {
            DatabasePtr d = OpenDatabase(db);
            d->Execute("UPDATE Cards SET [Value] = 0.1");
            d->Close();
        }
        const PriceMergeResult r = MergePriceListFile(State, Questions, GenericList, list(c.Text), db, "SELECT * FROM Cards ");
        ASSERT_TRUE(r.End.Done()) << r.End.Reason.toStdString();
        EXPECT_EQ(values(), c.Values);
        QStringList expected = QStringList{"Error Log of Cards that could not be updated", ""} + c.Reported;
        expected << "--- end of list ---";
        EXPECT_EQ(log(), expected);
    }
}

// The command asks for the list first, then the database, then the editions, and the scripted
// answers are given in that order. The callback stands in for the editions form: it receives the
// chosen database path and returns the query for the rows to update, or an empty optional for a
// cancel.
TEST_F(PriceMergeTest, MenuFlowAsksForListDatabaseAndEditions)
{
    const QString l = list("Forest  0.40\n");
    Ui.OpenFileAnswers = {l, db};
    QString askedFor;
    PriceMergeResult r = ImportPricesCommand(State, Questions, GenericList, [&](AppState&, const QString& path) {
        askedFor = path;
        return std::optional<QString>("SELECT * FROM Cards ");
    });
    EXPECT_EQ(askedFor, db);
    EXPECT_EQ(r.Updated, 1);
    EXPECT_TRUE(r.End.Done());
    EXPECT_EQ(prompts(), QStringList({"Card Value List must be in the format:\r\nCardName (2 spaces) Value"}));
    EXPECT_EQ(MergeCompleteQuestion(r), "Merge complete\r1 cards were updated\r\n0 cards were not found\r\n0 lines were passed over"
                        "\r\n\r\nDo you want to view the error file?");
    // The command also makes the updated database the one in the active grid slot.
    EXPECT_EQ(State.Slots.ActiveGridSlot().Path(), db);

    // A cancelled chooser changes nothing.
    Ui.OpenFileAnswers = {list("Forest (4th),0.40, L, Land, a, b, c, d\r\n"), db};
    // The empty optional cancels at the last question, after both files were chosen; the title
    // checked below is that of the second chooser.
    r = ImportPricesCommand(State, Questions, NonFoilList,
                            [](AppState&, const QString&) { return std::optional<QString>(); });
    EXPECT_EQ(r.Updated, -1);
    EXPECT_EQ(r.End.Reason, "Update prices canceled");
    EXPECT_TRUE(r.End.Cancelled());
    EXPECT_EQ(Ui.LastOpenRequest.Title, "Choose a database to update the prices for");
}

// The sample price lists of tests/data, each merged into its own copy of the
// master list the program ships (data/master.txt as built into the build tree).
struct ShippedPriceLists : TransferEnv, ::testing::Test {
    UiCommandQuestions Questions{State};
    // Gives each merge a fresh database, so that the shipped master stays as it is for other
    // tests. Each call within a test needs a new name, because QFile::copy does not overwrite and
    // returns false if the target exists. The copy takes over the source's permissions, hence the
    // explicit write permission: a read-only master would otherwise give a copy that no merge can
    // update.
    QString copyOfMaster(const QString& name)
    {
        const QString shipped = ResolveShippedData(QString(), QString()).DatabaseFolder + "/master.mdb";
        const QString copy = file(name);
        EXPECT_TRUE(QFile::copy(shipped, copy)) << shipped.toStdString();
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }
    // The Value of each row named so in the edition, in stored order.
    static std::vector<QVariant> valuesOf(const QString& db, const QString& name, const QString& edition)
    {
        std::vector<QVariant> out;
        for (const auto& r : rows(db))
            if (r.at("Name").toString() == name && r.at("Edition").toString() == edition)
                out.push_back(r.at("Value"));
        return out;
    }
};

// Dealer lists with their title and column lines, tags such as "(4th)" and
// "(Revised)", a price with a thousands comma, "n/a"; a generic list with two
// blanks or a comma before the price, no line end on its last line.
TEST_F(ShippedPriceLists, SampleListsMergeIntoTheShippedMaster)
{
    State.Settings.CardValueFactor = 1.0f;
    struct Case {
        const char* File;
        int Kind;
        int Updated;
        int NotFound;
        int ZeroPrice;
        int NoNumber;     // the column line, "n/a"
        int NotPriceLine; // the title line
        int Repeated;
    } cases[] = {
        // The rows priced, each once: the second "Lightning Bolt (4th)" line
        // prices the row of the first again; "Giant Growth" likewise.
        {"prices/dealer_nonfoil.txt", NonFoilList, 10, 2, 0, 2, 1, 1},
        {"prices/dealer_foil.txt", FoilList, 0, 2, 0, 1, 1, 0}, // the master holds no foil printing
        {"prices/generic_two_blanks_and_commas.txt", GenericList, 26, 1, 1, 0, 0, 1},
    };
    // Both vectors are filled in the order of the cases, and the Merge field of the price table
    // below is an index into them: 0 non-foil, 1 foil, 2 generic. Reordering the cases means
    // changing those indexes.
    std::vector<QString> merged;
    std::vector<QStringList> logs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        // The argument is evaluated before the element is added, so the copies are named
        // master0.mdb, master1.mdb and master2.mdb.
        merged.push_back(copyOfMaster(QStringLiteral("master%1.mdb").arg(merged.size())));
        const PriceMergeResult r =
            MergePriceListFile(State, Questions, c.Kind, qvtest::fixture(c.File), merged.back(), "SELECT * FROM Cards ");
        EXPECT_EQ(r.Updated, c.Updated) << prompts().join("|").toStdString();
        EXPECT_EQ(r.NotFound, c.NotFound);
        EXPECT_EQ(r.ZeroPrice, c.ZeroPrice);
        EXPECT_EQ(r.NoNumber, c.NoNumber);
        EXPECT_EQ(r.NotPriceLine, c.NotPriceLine);
        EXPECT_EQ(r.Repeated, c.Repeated);
        // Read at once rather than after the loop, since the merges all run with the same State
        // and its one program folder.
        logs.push_back(QString::fromUtf8(qvtest::readFile(r.LogPath)).split("\r\n"));
    }

    struct Price {
        size_t Merge;
        const char* Name;
        const char* Edition;
        std::vector<double> Values; // empty: the rows keep no value
    } prices[] = {
        {0, "Lightning Bolt", "4E", {0.45}}, // the later line of the same card and tag
        {0, "Lightning Bolt", "RV", {0.75}},
        {0, "Lightning Bolt", "A", {}},
        {0, "Shivan Dragon", "A", {9.0}},   // no tag: every edition
        {0, "Island (2)", "4E", {0.05}},
        {0, "Island (2)", "RV", {}},
        {0, "Mind Twist", "RV", {}},        // "(Revised)" is no edition code
        {1, "Lightning Bolt", "4E", {}},
        {2, "Forest (3)", "RV", {0.02}},
        {2, "Giant Growth", "A", {0.25}},
        {2, "Wrath of God", "4E", {3.25}},
        {2, "Serra Angel", "RV", {1.1}},
        {2, "Fog", "RV", {}},
    };
    for (const Price& p : prices) {
        SCOPED_TRACE(std::string(p.Name) + " " + p.Edition);
        const std::vector<QVariant> got = valuesOf(merged[p.Merge], p.Name, p.Edition);
        // Name and edition must pick exactly one row. Basic lands have several printings in an
        // edition, so they are named with their number, as in "Island (2)".
        ASSERT_EQ(got.size(), 1u);
        if (p.Values.empty())
            EXPECT_TRUE(got[0].isNull() || got[0].toDouble() == 0.0) << got[0].toString().toStdString();
        else
            EXPECT_NEAR(got[0].toDouble(), p.Values[0], 1e-4);
    }
    EXPECT_EQ(logs[0].mid(2, 6),
              QStringList({"Line 1 is no price line (it holds 0 commas where a Magic Traders line holds 7 or 8): "
                           "Quorvane Trading Post singles - non-foil - prices in USD",
                           "Card" + QString(25, ' ') +
                               "Price \"Price,Rarity,Color,Type,Set,Stock,Condition\" is no number (line 2)",
                           "Black Lotus" + QString(18, ' ') + "Edition=AL",
                           "Mahamoti Djinn" + QString(15, ' ') + "Price \"n/a\" is no number (line 9)",
                           "Lightning Bolt" + QString(15, ' ') + "Price 0.45 (line 12) replaces 0.50 of line 4",
                           "Mind Twist" + QString(19, ' ') + "Edition=REVISED"}));
    EXPECT_EQ(logs[2].mid(2, 3), QStringList({"Force of Will" + QString(16, ' ') + "Edition=(none)",
                                              "Fog" + QString(26, ' ') + "Price 0 is 0: passed over (line 10)",
                                              "Giant Growth" + QString(17, ' ') +
                                                  "Price 0.25 (line 11) replaces 0.20 of line 1"}));
}

// One price list line by line, merged into a copy of the shipped master: a
// price of 1,024 or more is stored to the cent the list gives; a price that
// reads two ways, a line of no price shape and a card priced again at
// another price are each reported in the error file with their line; the
// rows are counted once however many lines price them.
TEST_F(ShippedPriceLists, EachLineStoresItsPriceOrIsReported)
{
    State.Settings.CardValueFactor = 1.0f;
    const double None = -1;
    // Pads the name to 29 characters, the column where the error file starts its detail; a longer
    // name would be left uncut.
    const auto at30 = [](const char* name, const char* what) {
        return QString::fromUtf8(name).leftJustified(29) + QString::fromUtf8(what);
    };
    // The position in this table is the line number in the list, and the messages quote it, so a
    // line inserted in the middle changes the expected numbers after it. Name is empty where there
    // is no card to look up or where a later line settles its price, as for the first "Wrath of
    // God". "1,52" is doubtful only after a comma, where 52 may be the next field; after two
    // blanks "1,50" can only be 1.5. "0,250" is clear too, as no thousands group follows a 0.
    const struct Line {
        const char* Text;
        const char* Name;  // the card of the line, looked at in edition A
        double Stored;     // None: the row keeps no value
        QString Reported;  // its line in the error file, "" for none
    } lines[] = {
        {"Prices of May", "", None,
         "Line 1 is no price line (no TAB, two blanks, semicolon or comma follows a card name): Prices of May"},
        {"Mox Sapphire  1234.56", "Mox Sapphire", 1234.56, ""},
        {"Mox Ruby  25000.99", "Mox Ruby", 25000.99, ""},
        {"Black Lotus  $1,024.10", "Black Lotus", 1024.1, ""},
        {"Time Walk  1,234", "Time Walk", None, at30("Time Walk", "Price \"1,234\" reads two ways: 1.234 or 1234 (line 5)")},
        {"Lightning Bolt,1,52", "Lightning Bolt", None,
         at30("Lightning Bolt", "Price \"1,52\" reads two ways: 1 or 1.52 (line 6)")},
        {"Serra Angel,1,234.50,", "Serra Angel", None,
         at30("Serra Angel", "Price \"1,234.50\" reads two ways: 1 or 1234.5 (line 7)")},
        {"Shivan Dragon,12,", "Shivan Dragon", 12, ""},
        {"Fog  1,50", "Fog", 1.5, ""},
        {"Giant Growth  0,250", "Giant Growth", 0.25, ""},
        {"Wrath of God  3.25", "", None, ""},
        {"Dark Ritual  0.10", "Dark Ritual", 0.1, ""},
        {"Wrath of God  3.50", "Wrath of God", 3.5, at30("Wrath of God", "Price 3.50 (line 13) replaces 3.25 of line 11")},
        {"Dark Ritual  0.10", "", None, ""}, // the same price again: nothing to tell
    };
    QByteArray text;
    QStringList reported{"Error Log of Cards that could not be updated", ""};
    for (const Line& l : lines) {
        text += QByteArray(l.Text) + "\r\n";
        if (!l.Reported.isEmpty())
            reported << l.Reported;
    }
    reported << "" << "Lines passed over as no price line: 1" << "Lines pricing a card of an earlier line: 2"
             << "--- end of list ---" << "";
    const QString list = file("prices of may.txt");
    qvtest::writeFile(list, text);
    const QString master = copyOfMaster("shipped master.mdb");
    const PriceMergeResult r = MergePriceListFile(State, Questions, GenericList, list, master, "SELECT * FROM Cards ");
    ASSERT_TRUE(r.End.Done()) << r.End.Reason.toStdString();

    for (const Line& l : lines) {
        if (!*l.Name)
            continue;
        SCOPED_TRACE(l.Text);
        const std::vector<QVariant> got = valuesOf(master, l.Name, "A");
        ASSERT_EQ(got.size(), 1u);
        // A doubtful price must leave the row null, not 0. Stored prices are compared as doubles,
        // which a detour through float would fail: near 25000 a float moves in steps of about
        // 0.002 and cannot hold 25000.99 closely enough.
        if (l.Stored == None)
            EXPECT_TRUE(got[0].isNull()) << got[0].toString().toStdString();
        else
            EXPECT_DOUBLE_EQ(got[0].toDouble(), l.Stored);
    }
    EXPECT_EQ(QString::fromUtf8(qvtest::readFile(r.LogPath)).split("\r\n"), reported);
    // Three printings each of Shivan Dragon, Fog, Giant Growth, Wrath of God
    // and Dark Ritual, and Mox Sapphire, Mox Ruby and Black Lotus: 18 cards.
    EXPECT_EQ(MergeCompleteQuestion(r), "Merge complete\r18 cards were updated\r\n0 cards were not found\r\n"
                                        "4 lines were passed over\r\n\r\nDo you want to view the error file?");
}

// Price lists in the shapes spreadsheets and shops write them, merged from
// the menu into the master list the program ships: the common CSV form (an
// empty field at the end of every line, names and values in double quotes
// where they hold a comma, thousands separators), and two-blank lines with
// thousands separators either way round. Every stored value below is counted
// by hand from the two files.
TEST(PriceMergeMenu, CommonListShapesStoreTheirOwnPricesInTheShippedMaster)
{
    qvtest::TestProgram program;
    AppState& st = program.state();
    ScriptedUiServices& ui = program.ui();
    st.Settings.CardValueFactor = 1.0f;
    const QString master = st.Slots.Master().Path();
    ASSERT_FALSE(master.isEmpty());
    const auto prompts = [&ui] {
        QStringList p;
        for (const auto& m : ui.Messages)
            p << m.Prompt;
        return p;
    };
    // Looks up the first row of that name and edition. A missing row has to be reported here: the
    // null returned for it would otherwise satisfy the checks that a row keeps no value.
    const auto valueOf = [&master](const QString& name, const QString& edition) {
        for (const auto& r : TransferEnv::rows(master))
            if (r.at("Name").toString() == name && r.at("Edition").toString() == edition)
                return r.at("Value");
        ADD_FAILURE() << "no row " << name.toStdString() << " " << edition.toStdString();
        return QVariant();
    };
    // Import Card Prices > Generic Price List, every edition.
    const auto mergeGeneric = [&](const char* file) {
        // Clearing the messages makes the last prompt belong to this merge. The answers are the
        // list and then the master, with No to viewing the error file so that no viewer opens. The
        // answer to the editions form must be set up before the menu item is triggered, because
        // the form is modal and trigger() returns only when the command has ended.
        ui.Messages.clear();
        ui.OpenFileAnswers = {qvtest::fixture(QString::fromLatin1(file)), master};
        ui.MessageAnswers = {msgresult::No};
        qvtest::ModalAnswer<EditionForm> editions([](EditionForm& f) {
            f.findChild<QRadioButton*>("OptEdition0")->click(); // All
            f.findChild<QPushButton*>("OK_Button")->click();
        });
        program.window().MenuItem("mnuimportprices3")->trigger();
        EXPECT_TRUE(editions.answered());
        return prompts();
    };

    // The CSV list is no dealer list: refused before anything is asked or changed.
    ui.OpenFileAnswers = {qvtest::fixture("prices/generic_csv_trailing_field.csv"), master};
    ui.MessageAnswers = {msgresult::No};
    {
        // Armed although the form should not appear: if it did, it would be answered and reported
        // instead of blocking the run. The block ends its life before mergeGeneric sets up its own
        // answer for the same form.
        qvtest::ModalAnswer<EditionForm> editions([](EditionForm& f) {
            f.findChild<QRadioButton*>("OptEdition0")->click();
            f.findChild<QPushButton*>("OK_Button")->click();
        });
        program.window().MenuItem("mnuimportprices0")->trigger();
        EXPECT_FALSE(editions.answered()) << "the editions were asked for";
    }
    EXPECT_EQ(prompts(), QStringList({"generic_csv_trailing_field.csv is not a Magic Traders price list.\r"
                                      "None of its lines holds a card name and a price among the eight "
                                      "comma-separated fields of that list.\r"
                                      "Line 1: it holds 2 commas where a Magic Traders line holds 7 or 8.\r"
                                      "Line 2: it holds 2 commas where a Magic Traders line holds 7 or 8.\r"
                                      "Line 3: it holds 2 commas where a Magic Traders line holds 7 or 8.\r"
                                      "(and 12 more)\rNo prices were changed."}));
    // One of the two answers is left, the master: the list was read and refused before the
    // database chooser came up.
    EXPECT_EQ(ui.OpenFileAnswers.size(), 1u) << "the database was asked for";
    EXPECT_TRUE(valueOf("Lightning Bolt", "A").isNull());
    EXPECT_FALSE(QFile::exists(st.AppDir + "PriceErr.txt"));

    QStringList p = mergeGeneric("prices/generic_csv_trailing_field.csv");
    // The lines passed over are 1 (the column titles), 10 ("n/a"), 11 (a price of 0) and 15
    // ("1.52.3"). "Borrowing 100,000 Arrows" has a good price but no row, so it is counted as not
    // found instead.
    EXPECT_EQ(p.last(), "Merge complete\r29 cards were updated\r\n1 card was not found\r\n"
                        "4 lines were passed over\r\n\r\nDo you want to view the error file?");
    EXPECT_EQ(QString::fromUtf8(qvtest::readFile(st.AppDir + "PriceErr.txt")).split("\r\n"),
              QStringList({"Error Log of Cards that could not be updated", "",
                           "Card" + QString(25, ' ') + "Price \"Price\" is no number (line 1)",
                           "Borrowing 100,000 Arrows" + QString(5, ' ') + "Edition=(none)",
                           "Wrath of God" + QString(17, ' ') + "Price \"n/a\" is no number (line 10)",
                           "Zombie Master" + QString(16, ' ') + "Price 0.00 is 0: passed over (line 11)",
                           "Giant Growth" + QString(17, ' ') + "Price \"1.52.3\" is no number (line 15)", "",
                           "Lines passed over for a price of 0: 1", "--- end of list ---", ""}));

    // Merged into the same master without a reset, so the table below checks the results of both
    // lists together. The one line passed over is "Bayou  12 34", where a blank followed by two
    // digits is no thousands group.
    p = mergeGeneric("prices/generic_two_blanks_thousands.txt");
    EXPECT_EQ(p.last(), "Merge complete\r8 cards were updated\r\n0 cards were not found\r\n"
                        "1 line was passed over\r\n\r\nDo you want to view the error file?");

    const double None = -1;
    // Line only labels a failure; the lookup uses Name and Edition. "Island" has no number in the
    // list but prices "Island (1)" and "Island (3)" alike. The quotes in "Dark Ritual,\"1,05\","
    // keep the comma inside the field, so it reads as 1.05, where the unquoted form would read two
    // ways.
    const struct Stored {
        const char* Line; // the line of the list
        const char* Name;
        const char* Edition;
        double Value;     // None: the row keeps no value
    } stored[] = {
        {"Lightning Bolt,1.52,", "Lightning Bolt", "A", 1.52},
        {"Lightning Bolt,1.52,", "Lightning Bolt", "4E", 1.52},
        {"Serra Angel,0.89,", "Serra Angel", "RV", 0.89},
        {"\"Black Lotus\",\"1,234.56\",", "Black Lotus", "A", 1234.56},
        {"\"Mox Sapphire\",\"1.234,56\",", "Mox Sapphire", "A", 1234.56},
        {"\"Time Walk\",$950.00,", "Time Walk", "A", 950},
        {"\"Nevinyrral's Disk\",2.10,", "Nevinyrral's Disk", "4E", 2.1},
        {"\"Island\",0.05,", "Island (3)", "RV", 0.05},
        {"\"Island\",0.05,", "Island (1)", "A", 0.05},
        {"Wrath of God,n/a,", "Wrath of God", "A", None},
        {"Zombie Master,0.00,", "Zombie Master", "RV", None},
        {"Llanowar Elves,0.5,", "Llanowar Elves", "4E", 0.5},
        {"Shivan Dragon,12,", "Shivan Dragon", "A", 12},
        {"Dark Ritual,\"1,05\",", "Dark Ritual", "RV", 1.05},
        {"Giant Growth,1.52.3,", "Giant Growth", "A", None},
        {"Mox Ruby  1,150.00", "Mox Ruby", "A", 1150},
        {"Mox Pearl  1.150,00", "Mox Pearl", "A", 1150},
        {"Mox Jet  $1,075.50", "Mox Jet", "A", 1075.5},
        {"Ancestral Recall  1 250,00", "Ancestral Recall", "A", 1250},
        {"Timetwister  1,200.00  NM", "Timetwister", "A", 1200},
        {"Mox Emerald  1,050.00,", "Mox Emerald", "A", 1050},
        {"Sol Ring  45, ", "Sol Ring", "RV", 45},
        {"Bayou  12 34", "Bayou", "A", None},
    };
    for (const Stored& c : stored) {
        SCOPED_TRACE(c.Line);
        const QVariant v = valueOf(QString::fromUtf8(c.Name), QString::fromUtf8(c.Edition));
        if (c.Value == None) {
            EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
        } else {
            EXPECT_NEAR(v.toDouble(), c.Value, 1e-4);
        }
    }
}

} // namespace

// A chooser that fails (its dialog cannot be shown) is told with its error,
// from the menu through the real window; a real Cancel still ends the command
// quietly. Each case fails the chooser the command shows at the given step.
TEST(TransferMenuChoosers, AChooserFailureIsToldAndACancelIsNot)
{
    qvtest::TestProgram program;
    AppState& st = program.state();
    ScriptedUiServices& ui = program.ui();
    ASSERT_FALSE(st.Slots.Master().Path().isEmpty());
    const QString list = program.file("list.txt");
    qvtest::writeFile(list, "Forest  0.40\r\n");
    const QString why = "The file dialog could not be shown";
    // Before holds the files chosen successfully, so its length sets which chooser fails: with
    // none it is the command's first, with the list chosen it is the next. Told holds what the
    // command shows on its own up to that point, and in the cancel round it must be all that is
    // shown.
    struct Case {
        const char* Item;
        std::deque<QString> Before; // the files chosen before the one that fails
        QStringList Told;           // the notices told before the failure
    };
    const Case cases[] = {
        {"mnuimportprices0", {}, {}},
        {"mnuimportprices3", {}, {"Card Value List must be in the format:\r\nCardName (2 spaces) Value"}},
        {"mnuimportprices3", {list}, {"Card Value List must be in the format:\r\nCardName (2 spaces) Value"}},
        {"mnuAddEditions2Inv", {}, {}},
        {"mnuexportfield", {}, {}},
        {"mnuimportfield", {list}, {}},
        {"mnuCopyPrices", {}, {}},
        {"mnuImportAppr", {}, {}},
        {"mnuExportWizAppr", {}, {}},
        {"mnuexport", {}, {}},
        {"mnuimport1", {}, {}},
        {"mnuCombineDups", {}, {}},
        {"mnuRulings", {}, {"Update Card Rulings From Brenvolo's Card Ruling List?"}},
        {"mnuCopyDB", {}, {}},
        {"mnuCopyField", {}, {}},
        {"mnuRepair", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Item) + " after " + std::to_string(c.Before.size()) + " files");
        // Both rounds run the same script up to the chooser with no answer left. With a failure
        // text set, the chooser fails and that text must follow as a critical message; with an
        // empty one it counts as a cancel and adds nothing.
        for (const bool fails : {true, false}) {
            ui.Messages.clear();
            ui.OpenFileAnswers = c.Before;
            ui.ChooserFailure = fails ? why : QString();
            program.window().MenuItem(c.Item)->trigger();
            QStringList told;
            for (const auto& m : ui.Messages)
                told << m.Prompt;
            const QStringList expected = fails ? c.Told + QStringList{why} : c.Told;
            EXPECT_EQ(told.join(" | ").toStdString(), expected.join(" | ").toStdString())
                << (fails ? "failure" : "cancel");
            // The check for an empty list is needed because the EXPECT above does not stop the
            // test, and back() on an empty container is undefined.
            if (fails && !ui.Messages.empty()) {
                EXPECT_EQ(ui.Messages.back().Style, msgstyle::Critical);
            }
            // The chooser uses up the failure text when it fails. Text still there means that the
            // command ended without reaching the chooser, so the messages above proved nothing.
            EXPECT_TRUE(ui.ChooserFailure.isEmpty()) << "the chooser was not shown";
        }
    }
}

// The target of a price merge is checked before the editions are asked
// for: a database file that is no card file (no Cards table) is refused in
// one message that names the cause (as File > Open refuses it), a language
// list, whose cards have no values, likewise. Nothing is loaded or changed.
TEST(PriceMergeMenu, AFileThatIsNoCardFileIsRefusedWithItsCause)
{
    qvtest::TestProgram program;
    AppState& st = program.state();
    ScriptedUiServices& ui = program.ui();
    const QString notes = program.file("notes.db");
    {
        // Builds a valid database without a Cards table, so that the refusal is about its contents
        // and not about a file that cannot be read. It is closed before its bytes are taken, so
        // that the later comparison sees a finished file.
        DatabasePtr db = CreateDatabase(notes);
        db->Execute("CREATE TABLE Notes (Line TEXT)");
        db->Close();
    }
    const QByteArray before = qvtest::readFile(notes);
    const QString list = program.file("list.txt");
    qvtest::writeFile(list, "Forest  0.40\r\n");
    const QString language = st.AppDir + "data/Language.mdb";
    ASSERT_TRUE(QFile::exists(language));
    const struct Case {
        QString Target;
        QString Told;
    } cases[] = {
        {notes, notes + " is not a card database or is damaged.\rIt has no \"Cards\" table, so it is not a card database."},
        {language, language + " is a language database: its cards have no values to update."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Target.toStdString());
        ui.Messages.clear();
        ui.OpenFileAnswers = {list, c.Target};
        const QString top = SlotOfGrid(st, 1).Path();
        // Answers the editions form only if it wrongly appears, so that the test fails with a
        // message instead of waiting on a modal window.
        qvtest::ModalAnswer<EditionForm> editions([](EditionForm& f) { f.findChild<QPushButton*>("OK_Button")->click(); });
        program.window().MenuItem("mnuimportprices3")->trigger(); // Import Card Prices > Generic Price List
        EXPECT_FALSE(editions.answered()) << "the editions were asked for";
        QStringList told;
        for (const auto& m : ui.Messages)
            told << m.Prompt;
        EXPECT_EQ(told, QStringList({"Card Value List must be in the format:\r\nCardName (2 spaces) Value", c.Told}));
        // Both files were asked for, so the refusal comes from looking at the chosen database and
        // not from an earlier stop at the list.
        EXPECT_TRUE(ui.OpenFileAnswers.empty());
        // The grid keeps the file it had: a refused target is not loaded into its slot.
        EXPECT_EQ(SlotOfGrid(st, 1).Path(), top);
    }
    EXPECT_EQ(qvtest::readFile(notes), before);
}
