#include "app/services.h"
#include "db/master_list.h"
#include "support/told_files.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/db_fixture.h"
#include "db/slot_database.h"
#include "platform/print/qt_printer.h"
#include "platform/print/recording_printer.h"
#include "platform/text/vb.h"
#include "print/print_card.h"
#include "print/print_rich_text.h"
#include "print/proxy_print.h"
#include "support/card_file_builder.h"
#include "support/pdf_pages.h"
#include "support/scripted_questions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <vector>

namespace {

using Item = RecordingPrinter::Item;
using Kind = RecordingPrinter::Item::Kind;

const QString Prelude = QStringLiteral(
    "{\\rtf1\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0\\fprq2 Times New Roman;}"
    "{\\f1\\fnil\\fcharset0\\fprq2 MagicSymbols;}{\\f2\\fswiss\\fcharset0\\fprq2 Goudy Medieval;}}\\pard\\plain"
    "{\\colortbl;\\red0\\green0\\blue0;\\red152\\green181\\blue226;\\red180\\green255\\blue180;"
    "\\red255\\green180\\blue180;\\red250\\green250\\blue250;\\red192\\green192\\blue192;\\red255\\green255\\blue0;"
    "\\red255\\green255\\blue255;\\red0\\green0\\blue128;\\red0\\green128\\blue128;\\red0\\green128\\blue0;"
    "\\red128\\green0\\blue128;\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;"
    "\\red192\\green192\\blue192;}");

struct Card {
    QString Name;
    QString Edition;
    QString Color = "R";
    QString Cost = "1R";
    QString Text = "Our own words.";
    QString Type = "Instant";
    QString Picture = QString();
};

// A master list of cards, opened into the master slot; a deck in the top grid.
struct ProxyEnv : DbTestEnv {
    std::shared_ptr<RecordingPrinter> printer = std::make_shared<RecordingPrinter>();
    ScriptedQuestions Questions;
    // What the user was told, in order: the messages of the runs (asked
    // through the questions, then each run's outcome).
    QStringList Told;

    explicit ProxyEnv(const std::vector<Card>& cards)
    {
        qvtest::CardFileBuilder b(file("master.mdb"));
        b.Create([&](const QString& p) { CreateMasterDB(p); })
            .Defaults({{"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}, {"Rarity", "C"}, {"Artist", "Ann Artist"}});
        for (const Card& c : cards)
            b.Row({{"Name", c.Name}, {"Edition", c.Edition}, {"Color", c.Color}, {"Cost", c.Cost}, {"Text", c.Text},
                   {"Type", c.Type}, {"Picture", c.Picture}});
        OpenMasterTold(State, b.Build());
        LoadFileTold(State, 1, State.Slots.Master().Path());
        State.Settings.ProxiesPerPage = 4;
        State.Settings.ProxySpacing = 1;
        State.Settings.ProxyTemplate = 0;
        State.Settings.ProxyEditionSymbols = 1;
    }
    ~ProxyEnv()
    {
        State.Slots.Master().CloseHandles();
    }

    ProxyPrinted print(const QStringList& entries, int selected = 0, RecordsetPtr rows = {})
    {
        Questions.Printers.push_back(PrinterDialogAnswer{false, false, printer});
        return run(ProxyPrintRequest{entries, selected, rows, &SlotOfGrid(State, 1)});
    }
    ProxyPrinted run(const ProxyPrintRequest& request)
    {
        const size_t asked = Questions.Asks.size();
        const ProxyPrinted printed = PrintProxy(State, Questions, request);
        for (size_t i = asked; i < Questions.Asks.size(); ++i)
            Told << Questions.Asks[i].Prompt;
        if (printed.End.ToTell())
            Told << printed.End.Reason;
        return printed;
    }
    // The artist line, drawn once per card: the card's slot on the page.
    QList<Item> cards(int page = 0) const
    {
        QList<Item> out;
        for (const Item& it : printer->ItemsOf(Kind::DrawText, page))
            if (it.Text.startsWith("Illus. "))
                out << it;
        return out;
    }
    QStringList names(int page = 0) const
    {
        QStringList out;
        for (const Item& it : printer->ItemsOf(Kind::DrawText, page))
            if (it.Rect.width() == 470) // the name rectangle, 65 to 535 at 300 dpi
                out << it.Text;
        return out;
    }
};

std::vector<Card> numbered(int n)
{
    std::vector<Card> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({QStringLiteral("Card %1").arg(i), "TE"});
    return out;
}

QStringList entries(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("Card %1\tTE\tC").arg(i);
    return out;
}

} // namespace

// The rich text of a card's text on paper, for the cases that decide its form.
TEST(ProxyCardTextRTF, BuildsTheExactString)
{
    struct Case {
        const char* What;
        QString Rules;
        QString Flavor;
        bool Convert;
        bool Circles;
        int Points;
        QString Body; // after the prelude
    };
    const QString longLine = QString(40, 'a');
    const QString shortLine = QString(39, 'a');
    const std::vector<Case> cases = {
        {"lone land symbol, centred", "<G>", "", true, false, 80, "\\qc{\\f0\\fs160\\par \\f1 G\\f0} \\par }"},
        {"nothing at all", "", "", true, false, 10, "\\par }"},
        {"flavour alone, no gap", "", "Quiet.", true, false, 10, "{\\i\\f0\\fs20 Quiet.}\\i0\\par \\par }"},
        {"two symbols, no circles", "<2U>", "", true, false, 10, "\\qc{\\f0\\fs20\\par \\f1 2\\f0\\f1 U\\f0} \\par }"},
        {"two symbols with circles", "<2U>", "", true, true, 10,
         "\\qc{\\f0\\fs20\\par \\f1\\cf6 o\\cf0 2\\f0\\f1\\cf2 o\\cf0 U\\f0} \\par }"},
        {"the tap symbol always has its circle", "<T>", "", true, false, 10,
         "\\qc{\\f0\\fs20\\par \\f1\\cf6 o\\cf0 T\\f0} \\par }"},
        {"a word in brackets stays a word", "<Tap>", "", true, false, 10, "\\qc{\\f0\\fs20\\par Tap} \\par }"},
        // The mana symbols are the card view's: either case, and X.
        {"lower case and X are symbols", "<u> <X>", "", true, false, 10,
         "\\qc{\\f0\\fs20\\par \\f1 u\\f0  \\f1 X\\f0} \\par }"},
        {"a lower-case tap symbol has its circle", "<t>", "", true, false, 10,
         "\\qc{\\f0\\fs20\\par \\f1\\cf6 o\\cf0 t\\f0} \\par }"},
        {"no conversion keeps the markup", "Pay <1>;go", "", false, false, 10,
         "\\qc{\\f0\\fs20\\par Pay <1>;go} \\par }"},
        {"39 characters are centred", shortLine, "", true, false, 10,
         "\\qc{\\f0\\fs20\\par " + shortLine + "} \\par }"},
        {"40 characters are left aligned", longLine, "", true, false, 10, " {\\f0\\fs20 " + longLine + "} \\par }"},
        {"rules and flavour with the gap", "Draw.", "Old words.", true, false, 9,
         "\\qc{\\f0\\fs18\\par Draw.} \\par\\fs10\\par{\\i\\f0\\fs18 Old words.}\\i0\\par \\par }"},
        {"card data escaped", "{a} b\\c \u00C6", "\"x\" {y}", false, false, 10,
         "\\qc{\\f0\\fs20\\par \\{a\\} b\\\\c \\u198?} \\par\\fs10\\par{\\i\\f0\\fs20 \"x\" \\{y\\}}\\i0\\par \\par }"},
        {"a digit after a symbol is not read into the font code", "<1>2", "", true, false, 10,
         "\\qc{\\f0\\fs20\\par \\f1 1\\f0 2} \\par }"},
        {"a line break before a letter keeps the letter", "Flying;Haste", "", true, false, 10,
         "\\qc{\\f0\\fs20\\par Flying\\par Haste} \\par }"},
        {"a stored carriage return breaks the line", "One\rTwo", "", true, false, 10,
         " {\\f0\\fs20 One\\par Two} \\par }"},
    };
    for (const Case& c : cases) {
        QString rules = c.Rules;
        EXPECT_EQ(ProxyCardTextRTF(rules, c.Flavor, "Instant", c.Points, c.Convert, c.Circles), Prelude + c.Body)
            << c.What;
    }
}

// The size search measures on the printer: the largest size that leaves 100
// pixels free, 80 points as the start for a lone symbol group, 5 at least.
TEST(PrintRichText, ChoosesTheLargestSizeThatFits)
{
    RecordingPrinter p;
    p.MetricsFollowFontSize = true; // 10 x 40 pixels a character at 10 points
    const QRect box(0, 0, 500, 300);
    EXPECT_EQ(ChooseProxyTextSize(p, "Short text.", box), 10);
    // Three characters start at 80 points; a line of 40 px at 10 points fits up to 50.
    int between = 0;
    EXPECT_EQ(ChooseProxyTextSize(p, "<G>", box, [&] { ++between; }), 50);
    EXPECT_EQ(between, 30);
    // A text that fits at no size above 5 is printed at 5; the printer keeps 6.
    EXPECT_EQ(ChooseProxyTextSize(p, QString(2000, 'w'), box), 5);
    EXPECT_EQ(p.FontSize(), 6);
    // The measured text: rules, two line breaks, flavour.
    EXPECT_EQ(ProxyTextMeasureText("Draw.", "Old.", "Sorcery"), "Draw.\r\n\r\nOld.");
    EXPECT_EQ(ProxyTextMeasureText("Draw.", "", "Sorcery"), "Draw.");
}

// Cards at their real size on every paper: the design's places on a sheet
// of 8 x 10.5 inches; fewer cards a page where the printable area holds
// fewer (never smaller ones), the room left shared out in equal gaps; the
// sheet in the middle of the paper as far as the printable area allows.
TEST(ProxyLayout, SlotOrigins)
{
    struct Case {
        const char* What;
        int N;
        bool Spacing;
        double RoomWidth, RoomHeight; // design units
        std::vector<QPoint> Origins;
        QMarginsF Paper{}; // the paper past the printable area
    };
    const std::vector<Case> cases = {
        {"four, Letter", 4, true, 2400, 3150, {{307, 363}, {1354, 363}, {307, 1756}, {1354, 1756}}},
        {"four, no spacing", 4, false, 2400, 3150, {{0, 0}, {740, 0}, {0, 1030}, {740, 1030}}},
        {"nine, Letter", 9, true, 2400, 3150,
         {{45, 15}, {830, 15}, {1615, 15}, {45, 1060}, {830, 1060}, {1615, 1060}, {45, 2105}, {830, 2105}, {1615, 2105}}},
        {"nine, no spacing", 9, false, 2400, 3150,
         {{0, 0}, {740, 0}, {1480, 0}, {0, 1030}, {740, 1030}, {1480, 1030}, {0, 2060}, {740, 2060}, {1480, 2060}}},
        // A larger printable area: the sheet in its middle, 75 units in.
        {"nine, whole Letter page", 9, true, 2550, 3300,
         {{120, 90}, {905, 90}, {1690, 90}, {120, 1135}, {905, 1135}, {1690, 1135}, {120, 2180}, {905, 2180}, {1690, 2180}}},
        // A5's printable area holds two by two.
        {"four, A5", 4, true, 1650, 2400, {{57, 113}, {854, 113}, {57, 1256}, {854, 1256}}},
        {"nine, A5", 9, true, 1650, 2400, {{57, 113}, {854, 113}, {57, 1256}, {854, 1256}}},
        // A4 is narrower than the sheet but holds three across; the sheet
        // is 250 units shorter than the page.
        {"nine, A4", 9, true, 2350, 3400,
         {{33, 140}, {806, 140}, {1579, 140}, {33, 1185}, {806, 1185}, {1579, 1185}, {33, 2230}, {806, 2230}, {1579, 2230}}},
        // A landscape A4 page whose printer keeps uneven margins: the sheet
        // (3150 wide) in the middle of the paper's 3600, 175 units into the
        // printable area (458 units of paper left of the cards, 456 right of
        // them); as high as the printable area, so at its top.
        {"nine, A4 landscape, uneven margins", 9, true, 3400, 2350,
         {{408, 97}, {1381, 97}, {2354, 97}, {408, 1224}, {1381, 1224}, {2354, 1224}},
         QMarginsF(50, 30, 150, 100)},
        // A landscape page: the sheet turned, three across and two down.
        {"four, Letter landscape", 4, true, 3150, 2400, {{557, 113}, {1854, 113}, {557, 1256}, {1854, 1256}}},
        {"nine, Letter landscape", 9, true, 3150, 2400,
         {{233, 113}, {1206, 113}, {2179, 113}, {233, 1256}, {1206, 1256}, {2179, 1256}}},
        // A hand-edited count: three by three, every card drawn.
        {"twelve", 12, false, 2400, 3150,
         {{0, 0}, {740, 0}, {1480, 0}, {0, 1030}, {740, 1030}, {1480, 1030}, {0, 2060}, {740, 2060}, {1480, 2060}}},
    };
    for (const Case& c : cases) {
        const ProxyPage page = ProxyPageLayout(c.N, c.Spacing, c.RoomWidth, c.RoomHeight, c.Paper);
        ASSERT_EQ(page.PerPage(), int(c.Origins.size())) << c.What;
        for (size_t i = 0; i < c.Origins.size(); ++i) {
            EXPECT_EQ(page.SlotOrigin(int(i)), c.Origins[i]) << c.What << " " << i;
            // Inside the printable area.
            EXPECT_LE(c.Origins[i].x() + ProxyCardWidth, c.RoomWidth) << c.What << " " << i;
            EXPECT_LE(c.Origins[i].y() + ProxyCardHeight, c.RoomHeight) << c.What << " " << i;
        }
        EXPECT_FALSE(page.SlotOrigin(page.PerPage()).has_value()) << c.What;
    }
}

TEST(ProxyLayout, TemplateAndSymbolChoice)
{
    const std::vector<std::pair<QString, QString>> templates = {
        {"R", "template_red.jpg"},       {"U", "template_blue.jpg"},   {"b", "template_black.jpg"},
        {"G", "template_green.jpg"},     {"W", "template_white.jpg"},  {"gLd", "template_gold.jpg"},
        {"Lnd", "template_land.jpg"},    {"Art", "template_artifact.jpg"}, {"--", "template_artifact.jpg"},
    };
    for (const auto& [code, file] : templates)
        EXPECT_EQ(ProxyTemplateFile(code), file) << code.toStdString();

    struct Symbol {
        QString Edition, Rarity, File;
    };
    const std::vector<Symbol> symbols = {
        {"AI", "R", "data/msym-al.gif"},    {"st", "C", "data/msym-sh.gif"},   {"TE", "U", "data/msym-te.gif"},
        {"TE", "", "data/msym-te.gif"},     {"p4", "C", "data/msym-st-c.gif"}, {"P4", "U", "data/msym-st-u.gif"},
        {"P4", "U1", "data/msym-st-r.gif"}, {"P4", "u", "data/msym-st-r.gif"}, {"6E", "R", "data/msym-6th-r.gif"},
        {"UY", "C", "data/msym-ul-c.gif"},  {"P3", "U", "data/msym-pt3-u.gif"}, {"A", "C", ""},
        {"TEX", "C", ""},
    };
    for (const Symbol& s : symbols)
        EXPECT_EQ(ProxyEditionSymbolFile(s.Edition, s.Rarity), s.File) << s.Edition.toStdString() << s.Rarity.toStdString();
}

TEST(ProxyErrors, ClassifiedByNumber)
{
    const std::vector<std::pair<int, ProxyErrorAction>> cases = {
        {53, ProxyErrorAction::SkipStep},          {76, ProxyErrorAction::SkipStep},
        {3021, ProxyErrorAction::EndQuietly},      {91, ProxyErrorAction::EndQuietly},
        {32755, ProxyErrorAction::EndQuietly},     {396, ProxyErrorAction::EndDocAndContinue},
        {482, ProxyErrorAction::Report},           {3265, ProxyErrorAction::Report},
    };
    for (const auto& [number, action] : cases)
        EXPECT_EQ(ClassifyProxyError(number), action) << number;
}

TEST(ProxyQueue, EntriesFromGridRows)
{
    const QStringList names = {"Qty", "Name", "Edition", "Rarity"};
    EXPECT_EQ(ProxyQueueEntry(names, {2, "Shock", "TE", "C"}, DatabaseKind::Deck), "Shock\tTE\tC");
    EXPECT_EQ(ProxyQueueEntry(names, {2, "Shock", QVariant(), QVariant()}, DatabaseKind::Inventory), "Shock\t\t");
    EXPECT_EQ(ProxyQueueEntry({"Name", "German"}, {"Shock", "Schock"}, DatabaseKind::Language), "Shock\t\t");
    // Edition codes are taken whole.
    const ProxyQueueParts p = SplitProxyQueueEntry("Plains\tP3X\tU1");
    EXPECT_EQ(p.Name, "Plains");
    EXPECT_EQ(p.Edition, "P3X");
    EXPECT_EQ(p.Rarity, "U1");
    const ProxyQueueParts l = SplitProxyQueueEntry("Plains\t\t");
    EXPECT_EQ(l.Edition, "");
    EXPECT_EQ(l.Rarity, "");
}

// Page breaks for three, four and five cards at four a page.
TEST(PrintProxy, PageFlow)
{
    for (int count : {3, 4, 5}) {
        ProxyEnv env(numbered(5));
        EXPECT_TRUE(env.print(entries(count)).Sent) << count;
        EXPECT_TRUE(env.Told.isEmpty()) << count;
        const auto& p = *env.printer;
        EXPECT_EQ(p.ItemsOf(Kind::EndDoc).size(), 1) << count;
        EXPECT_EQ(p.Items.last().What, Kind::EndDoc) << count;
        EXPECT_EQ(p.ItemsOf(Kind::NewPage).size(), count == 5 ? 1 : 0) << count;
        EXPECT_EQ(env.cards(1).size(), std::min(count, 4)) << count;
        EXPECT_FALSE(p.Killed());
        if (count == 5) {
            ASSERT_EQ(env.cards(2).size(), 1);
            // Top left slot of page 2: artist line at (307 + 75, 363 + 950).
            EXPECT_EQ(env.cards(2)[0].Rect.topLeft(), QPoint(382, 1313));
        }
    }
}

// A card not in the master list is reported and takes no slot; the nearest
// key counts only when its base name is the card's; " (1)" is tried.
TEST(PrintProxy, MissingCardsAndLookUps)
{
    ProxyEnv env({{"Bog Imp", "TE"}, {"Forest (1)", "TE", "Lnd", ""}, {"Giant Growth", "AB"}, {"Plains", "RV", "Lnd", ""}});
    const ProxyPrinted printed =
        env.print({"Zebra\tTE\tC", "Forest\tTE\tL", "Forrest\tTE\tC", "Plains\tAA\tL", "Bog Imp\tTE\tC"});
    EXPECT_TRUE(printed.Sent);
    EXPECT_FALSE(printed.End.ToTell());
    EXPECT_EQ(env.Told, (QStringList{"Card 'Zebra' not found in Master Database",
                                     "Card 'Forrest' not found in Master Database"}));
    for (const auto& m : env.Questions.Asks)
        EXPECT_EQ(m.Style, 48);
    EXPECT_TRUE(env.Ui.Messages.empty());
    // Forest under its base name, the nearest Plains, then Bog Imp: three slots in a row.
    EXPECT_EQ(env.names(), (QStringList{"Forest", "Plains", "Bog Imp"}));
    const auto cards = env.cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[2].Rect.topLeft(), QPoint(307 + 75, 1756 + 950));
}

// A name with a double quote, from a deck: the master row and the deck's
// language name are found by value.
TEST(PrintProxy, NameWithADoubleQuote)
{
    const QString name = "Kongming, \"Sleeping Dragon\"";
    ProxyEnv env({{name, "P3", "W", "2WWW"}, {"Wrath", "P3"}});
    const QString deck = qvtest::CardFileBuilder(env.file("deck.mdb"))
                             .Create([&](const QString& p) { CreateDeckDB(p, NoQuestions()); })
                             .Defaults({{"Qty", 1}, {"PrintFormat", "NF"}})
                             .Row({{"Name", name}, {"Edition", "P3"}, {"LangName", "Kongming (de)"}})
                             .Row({{"Name", "wrath"}, {"Edition", "P3"}, {"LangName", "Zorn"}})
                             .Build();
    LoadFileTold(env.State, 1, deck);
    DatabasePtr db = OpenDatabase(deck);
    RecordsetPtr rows = db->OpenRecordset("SELECT * FROM Cards", RecordsetType::Dynaset);
    env.print({name + "\tP3\tR", "Wrath\tP3\tR"}, 2, rows);
    EXPECT_TRUE(env.Told.isEmpty());
    // The deck row whose name differs in letter case gives no language name.
    EXPECT_EQ(env.names(), (QStringList{"Kongming (de)", "Wrath"}));
    rows->Close();
    db->Close();
}

// Cancel in the progress box after the second of five cards drops the document.
TEST(PrintProxy, CancelDropsTheDocument)
{
    ProxyEnv env(numbered(5));
    // A Cancel left in the progress box by an earlier operation stops nothing.
    ShowDialogBox(env.State, "Earlier", -1, 0);
    env.Ui.Box.EscPressed();
    env.Ui.Box.OnStep = [&](int) {
        if (env.cards().size() == 2)
            env.Ui.Box.ButtonClicked();
    };
    const ProxyPrinted printed = env.print(entries(5), 5);
    EXPECT_FALSE(printed.Sent);
    EXPECT_TRUE(printed.End.Cancelled());
    EXPECT_TRUE(env.Told.isEmpty());
    EXPECT_EQ(env.cards().size(), 2);
    EXPECT_TRUE(env.printer->Killed());
    EXPECT_FALSE(env.printer->Ended());
    EXPECT_FALSE(env.Ui.Box.IsLoaded());
    EXPECT_TRUE(env.Ui.Box.Texts.contains("Printing card #2:  Card 2"));
}

TEST(PrintProxy, ProgressBoxAndPrinterDialog)
{
    ProxyEnv env(numbered(3));
    // Cancel in the printer dialog: nothing printed, nothing said.
    EXPECT_TRUE(env.run(ProxyPrintRequest{entries(3), 3, {}, &SlotOfGrid(env.State, 1)}).End.Cancelled());
    ASSERT_EQ(env.Questions.PrinterRequests.size(), 1u);
    EXPECT_EQ(env.Questions.PrinterRequests[0].Title, "Print a Proxy");
    EXPECT_TRUE(env.Questions.PrinterRequests[0].NoPrintToFile);
    EXPECT_TRUE(env.Questions.PrinterRequests[0].NoSelection);
    EXPECT_TRUE(env.printer->Items.isEmpty());
    EXPECT_TRUE(env.Told.isEmpty());
    // One selected row: no progress box, however many entries.
    env.print(entries(3), 1);
    EXPECT_EQ(env.Ui.Box.ShowCount, 0);
    EXPECT_TRUE(env.printer->Ended());
    // No master list: the message, no printer dialog.
    env.State.Slots.Master().Close();
    const ProxyPrinted refused = env.print(entries(1), 1);
    EXPECT_FALSE(refused.Sent);
    EXPECT_EQ(refused.End.End, Outcome::Ending::Refused);
    EXPECT_EQ(refused.End.Style, msgstyle::Exclamation);
    EXPECT_EQ(env.Told, QStringList{"No Master Database defined"});
    EXPECT_EQ(env.Questions.PrinterRequests.size(), 2u);
    // No card list in the grid: the same, no printer dialog.
    OpenMasterTold(env.State, env.file("master.mdb"));
    SlotOfGrid(env.State, 1).Close();
    env.Told.clear();
    EXPECT_EQ(env.print(entries(1), 1).End.End, Outcome::Ending::Refused);
    EXPECT_EQ(env.Told, QStringList{"No User Database defined"});
    EXPECT_EQ(env.Questions.PrinterRequests.size(), 2u);
    EXPECT_TRUE(env.Ui.Messages.empty());
}

// The card face: what each option draws.
TEST(PrintCard, OptionsAndParts)
{
    DbTestEnv env;
    env.State.ColorSchemes[5].Red = vb::RGB(200, 10, 10);
    RecordingPrinter p;
    ScriptedQuestions questions;
    ProxyCardFace face(env.State, questions, p, 1.0, 1.0);
    ProxyCard card;
    card.Name = "Bog Imp";
    card.Cost = "1RR";
    card.Color = "R";
    card.PT = "1/1 ";
    card.Edition = "XX";
    SettingsType& s = env.State.Settings;
    s.ProxyTemplate = 0;
    s.ProxyEditionSymbols = 0;
    auto drawn = [&p](const QString& text) {
        QList<Item> out;
        for (const Item& it : p.ItemsOf(Kind::DrawText))
            if (it.Text == text)
                out << it;
        return out;
    };

    // Symbols and colour: three circles in the cost-circle colour, then the cost in black.
    s.ProxyMagicFont = 1;
    s.ProxyColor = 1;
    env.State.SymbolFontInstalled = -1;
    face.PrintCard(0, 0, card);
    ASSERT_EQ(drawn("OOO").size(), 1);
    EXPECT_EQ(drawn("OOO")[0].FontName, "MagicSymbols");
    EXPECT_EQ(drawn("OOO")[0].Color, QColor(200, 10, 10));
    EXPECT_EQ(drawn("OOO")[0].Rect, QRect(400, 35, 300, 59));
    ASSERT_EQ(drawn("1RR").size(), 1); // no white copy over the symbols
    EXPECT_EQ(drawn("1RR")[0].Color, QColor(Qt::black));
    EXPECT_EQ(drawn("1RR")[0].FontSize, 14);
    // Every other text has a white copy 2 units up and to the left (right edge for right alignment).
    ASSERT_EQ(drawn("Bog Imp").size(), 2);
    EXPECT_EQ(drawn("Bog Imp")[1].Color, QColor(Qt::white));
    EXPECT_EQ(drawn("Bog Imp")[1].Rect, QRect(63, 43, 472, 51));
    ASSERT_EQ(drawn("XX ").size(), 2);
    EXPECT_TRUE(drawn("XX ")[0].Flags & drawtext::Right);
    EXPECT_EQ(drawn("XX ")[1].Rect, QRect(400, 588, 288, 77));
    EXPECT_TRUE(drawn("1/1 ")[0].Bold);

    // Cost "10": one circle and the single ten glyph.
    p.Items.clear();
    card.Cost = "10";
    face.PrintCard(0, 0, card);
    EXPECT_EQ(drawn("O").size(), 1);
    EXPECT_EQ(drawn(QString(QChar(186))).size(), 1);

    // Symbol font missing: the cost as text and a blank, 9 points; no colour: black text only.
    p.Items.clear();
    env.State.SymbolFontInstalled = 0;
    s.ProxyColor = 0;
    card.Cost = "1RR";
    face.PrintCard(0, 0, card);
    ASSERT_EQ(drawn("1RR ").size(), 1);
    EXPECT_EQ(drawn("1RR ")[0].FontSize, 9);
    EXPECT_EQ(drawn("Bog Imp").size(), 1);
    for (const Item& it : p.ItemsOf(Kind::FillRect))
        if (it.Rect == QRect(36, 36, 683, 973) || it.Rect == QRect(75, 625, 605, 304)) {
            EXPECT_EQ(it.Color, QColor(Qt::white)); // border and text box
        }

    // A name too long for its bar is drawn on one line, narrower and smaller
    // (these letters keep their width: down to the least); a refused face
    // gives Arial.
    p.Items.clear();
    p.MissingFonts = {"Goudy Medieval"};
    card.Name = QString(60, 'n') + " " + QString(60, 'm');
    face.PrintCard(0, 0, card);
    ASSERT_EQ(drawn(card.Name).size(), 1);
    EXPECT_EQ(drawn(card.Name)[0].FontSize, ProxyLineLeastSize);
    EXPECT_EQ(drawn(card.Name)[0].Stretch, ProxyLineLeastStretch);
    EXPECT_FALSE(drawn(card.Name)[0].Flags & drawtext::WordBreak);
    EXPECT_EQ(drawn(card.Name)[0].FontName, "Arial");
    ASSERT_EQ(face.CutCards().size(), 1u);
    EXPECT_EQ(face.CutCards()[0].Parts, QStringList{"name"});

    // LangName "<unknown>" in any case: the name.
    p.Items.clear();
    card.Name = "Bog Imp";
    card.LangName = "<UNKNOWN>";
    face.PrintCard(0, 0, card);
    EXPECT_EQ(drawn("Bog Imp").size(), 1);

    // A frame template that is not in the data folder: said, and the card is
    // drawn on without it.
    EXPECT_TRUE(questions.Asks.empty());
    p.Items.clear();
    s.ProxyTemplate = 1;
    face.PrintCard(0, 0, card);
    ASSERT_EQ(questions.Asks.size(), 1u);
    EXPECT_EQ(questions.Asks[0].Prompt,
              "Can't load the template graphic: '" + env.State.AppDir + "data/template_red.jpg'");
    EXPECT_EQ(questions.Asks[0].Style, msgstyle::Exclamation);
    EXPECT_TRUE(p.ItemsOf(Kind::Picture).isEmpty());
    EXPECT_EQ(drawn("Bog Imp").size(), 1);
    EXPECT_TRUE(env.Ui.Messages.empty());
}

// A scan of the whole card (".FULL." in any case): outline and scan only.
TEST(PrintCard, FullCardScan)
{
    DbTestEnv env;
    QImage scan(20, 30, QImage::Format_RGB32);
    scan.fill(Qt::blue);
    ASSERT_TRUE(QDir().mkpath(env.file("pics")));
    ASSERT_TRUE(scan.save(env.file("pics/imp.FULL.jpg")));
    env.State.Settings.PicturePath = env.file("pics") + "/";
    env.State.Settings.ProxyTemplate = 1;
    RecordingPrinter p;
    ScriptedQuestions questions;
    ProxyCardFace face(env.State, questions, p, 1.0, 1.0);
    ProxyCard card;
    card.Name = "Bog Imp";
    card.Picture = "imp.FULL.jpg";
    face.PrintCard(740, 0, card);
    EXPECT_TRUE(p.ItemsOf(Kind::DrawText).isEmpty());
    EXPECT_TRUE(p.ItemsOf(Kind::Document).isEmpty());
    EXPECT_EQ(p.ItemsOf(Kind::Line).size(), 4);
    ASSERT_EQ(p.ItemsOf(Kind::Picture).size(), 1);
    EXPECT_EQ(p.ItemsOf(Kind::Picture)[0].Rect, QRect(776, 36, 683, 973));
    EXPECT_TRUE(questions.Asks.empty());
    EXPECT_TRUE(env.prompts().isEmpty());
}

// Text that does not fit even at the smallest size is cut on paper: a rules
// text in its box, a name or a type line on its bar (one line, never a
// second one cut in half). The cards are named in one message at the end of
// the run, each once, with what was cut.
TEST(PrintProxy, CutTextIsReportedOncePerRun)
{
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("Each player's upkeep, that player does something long-winded. ");
    std::vector<Card> cards = numbered(3);
    cards[0].Text = longText;
    cards[2].Text = longText;
    // The longest name and type line a card file holds.
    const QString longName = QStringLiteral("Infernal Spawn of Infernal Spawn of Evil");
    const QString longType = QStringLiteral("Legendary Artifact Creature - Phyrexian Artificer");
    cards.push_back({longName, "TE", "R", "1R", "Our own words.", longType});
    ProxyEnv env(cards);
    // Letters 40 units wide at 10 points, narrower and smaller with the font:
    // the name and the type line pass their bars even at the least.
    env.printer->MetricsFollowFontSize = true;
    env.printer->CharWidth = 40;
    QStringList queue = entries(3);
    queue << queue[0]; // the first card twice
    queue << longName + QStringLiteral("\tTE\tC");
    const ProxyPrinted printed = env.print(queue);
    EXPECT_TRUE(env.printer->Ended());
    EXPECT_TRUE(printed.Sent);
    EXPECT_TRUE(printed.End.Done());
    EXPECT_EQ(printed.End.Style, msgstyle::Exclamation);
    ASSERT_EQ(env.Told.size(), 1) << env.Told.join("|").toStdString();
    EXPECT_EQ(env.Told[0], "Some text did not fit on these cards even at the smallest size and was cut:"
                           "\rCard 1 (rules text)\rCard 3 (rules text)\r" + longName + " (name, type line)");
    // The name and the type line: one line each, at the least size and
    // stretch, cut at their bars' edges.
    auto drawnAs = [&](const QString& text) {
        QList<Item> out;
        for (const Item& it : env.printer->ItemsOf(Kind::DrawText))
            if (it.Text == text)
                out << it;
        return out;
    };
    for (const QString& text : {longName, longType}) {
        ASSERT_EQ(drawnAs(text).size(), 1) << text.toStdString();
        const Item it = drawnAs(text)[0];
        EXPECT_FALSE(it.Flags & drawtext::WordBreak) << text.toStdString();
        EXPECT_EQ(it.FontSize, ProxyLineLeastSize) << text.toStdString();
        EXPECT_EQ(it.Stretch, ProxyLineLeastStretch) << text.toStdString();
    }
    // Letters of 14 units: the name fits its bar drawn narrower, at its
    // size, and nothing is said of it.
    env.printer->CharWidth = 14;
    env.printer->Items.clear();
    env.Told.clear();
    env.print(QStringList{longName + QStringLiteral("\tTE\tC")});
    ASSERT_EQ(drawnAs(longName).size(), 1);
    EXPECT_EQ(drawnAs(longName)[0].FontSize, 10);
    EXPECT_LT(drawnAs(longName)[0].Stretch, 100);
    EXPECT_LE(longName.size() * 14 * drawnAs(longName)[0].Stretch / 100, drawnAs(longName)[0].Rect.width());
    EXPECT_TRUE(env.Told.isEmpty()) << env.Told.join("|").toStdString();
    // Text that fits says nothing.
    env.Told.clear();
    env.print(QStringList{entries(3)[1]});
    EXPECT_TRUE(env.Told.isEmpty());
}

// A template used on every card is one picture in the PDF: 60 proxies of one
// template stay far below the size of 60 copies of it.
TEST(PrintProxy, TemplatePictureEmbeddedOncePerPdf)
{
    std::vector<Card> cards = numbered(60);
    ProxyEnv env(cards);
    ASSERT_TRUE(QDir().mkpath(env.file("data")));
    const QString source = QStringLiteral(QV_SOURCE_DIR "/data/template_red.jpg");
    ASSERT_TRUE(QFile::copy(source, env.file("data/template_red.jpg")));
    env.State.Settings.ProxyTemplate = 1;
    env.State.Settings.ProxiesPerPage = 9;
    const QString pdf = env.file("proxies.pdf");
    std::shared_ptr<QtPrinter> printer = QtPrinter::ForPdf(pdf);
    env.Questions.Printers.push_back(PrinterDialogAnswer{false, false, printer});
    EXPECT_TRUE(env.run(ProxyPrintRequest{entries(60), 0, {}, &SlotOfGrid(env.State, 1)}).Sent);
    EXPECT_TRUE(env.Told.isEmpty()) << env.Told.join("|").toStdString();
    const qint64 size = QFileInfo(pdf).size();
    std::cout << "60 proxies of one template: " << size << " bytes (template file " << QFileInfo(source).size()
              << " bytes)\n";
    EXPECT_EQ(qvtest::PdfPageCount(qvtest::readFile(pdf)), 7);
    EXPECT_LT(size, 500 * 1024);
}
