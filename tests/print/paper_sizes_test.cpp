// Printouts on every paper the print dialog offers most (Letter, A4, A5),
// portrait and landscape, at the smallest and the largest list font the
// format dialog allows, chosen in the program's own print dialog as a user
// chooses them (the PDF file, then the paper in its Properties) and watched
// as the real printer draws them. The cards are the shipped master's.

#include "analysis/stats_fixture.h"
#include "db/master_list.h"
#include "support/told_files.h"
#include "app/first_start.h"
#include "app/print_format.h"
#include "app/settings_file.h"
#include "app/symbol_fonts.h"
#include "db/slot_database.h"
#include "platform/print/qt_printer.h"
#include "platform/ui/qt_ui_services.h"
#include "platform/ui/scripted_progress_box.h"
#include "print/card_list_print_command.h"
#include "print/proxy_print.h"
#include "print/sealed_print.h"
#include "print/trade_list.h"
#include "db/reference_databases.h"
#include "support/card_file_builder.h"
#include "print/told_print.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace {

// Answers the system print dialog as a user does: "Print to File (PDF)" and
// the file's name; Properties: the paper and the orientation, OK; then Print.
class PrintDialogUser {
public:
    PrintDialogUser(QString pdf, QPageSize::PageSizeId paper, QPageLayout::Orientation orientation)
        : pdf_(std::move(pdf)), paper_(paper), orientation_(orientation)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }
    bool Done() const { return step_ == 3; }
    // The file the dialog offered before the user typed a name.
    QString Offered;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == busy_)
            return;
        auto* print = qobject_cast<QPrintDialog*>(modal);
        if (step_ == 0 && print) {
            auto* printers = print->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* name = print->findChild<QLineEdit*>(QStringLiteral("filename"));
            auto* properties = print->findChild<QPushButton*>(QStringLiteral("properties"));
            ASSERT_TRUE(printers && name && properties);
            printers->setCurrentIndex(printers->findText(QStringLiteral("Print to File (PDF)")));
            Offered = name->text();
            name->setText(pdf_);
            step_ = 1;
            busy_ = modal;
            QTimer::singleShot(0, properties, &QPushButton::click);
        } else if (step_ == 1 && !print) {
            auto* size = modal->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
            auto* turn = modal->findChild<QRadioButton*>(
                orientation_ == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
            auto* buttons = modal->findChild<QDialogButtonBox*>();
            ASSERT_TRUE(size && turn && buttons);
            const int at = size->findText(QPageSize(paper_).name());
            ASSERT_GE(at, 0) << QPageSize(paper_).name().toStdString();
            size->setCurrentIndex(at);
            turn->click();
            step_ = 2;
            busy_ = nullptr;
            buttons->button(QDialogButtonBox::Ok)->click();
        } else if (step_ == 2 && print) {
            auto* buttons = print->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_TRUE(buttons);
            step_ = 3;
            timer_.stop();
            buttons->button(QDialogButtonBox::Ok)->click();
        }
    }

    const QString pdf_;
    const QPageSize::PageSizeId paper_;
    const QPageLayout::Orientation orientation_;
    int step_ = 0;
    QPointer<QWidget> busy_;
    QTimer timer_;
};

// What a printer drew, page by page.
struct Sheet {
    struct Text {
        int Page = 0;
        QtPrinter::DrawnText Drawn;
    };
    struct Box {
        int Page = 0;
        QRect Place;
    };
    int Width = 0;
    int Height = 0;
    QMargins Paper; // the paper past the printable area
    double Dpi = 0;
    std::vector<Text> Texts;
    std::vector<Box> Boxes; // filled boxes and pictures
    int Pages() const
    {
        int n = 0;
        for (const Text& t : Texts)
            n = std::max(n, t.Page);
        return n;
    }
    bool Landscape() const { return Width > Height; }
};

std::string describeText(const Sheet::Text& t)
{
    const QRectF& e = t.Drawn.Extent;
    return "page " + std::to_string(t.Page) + " \"" + t.Drawn.Lines.join(QStringLiteral(" | ")).toStdString() + "\" at "
           + std::to_string(int(e.left())) + "," + std::to_string(int(e.top())) + " to " + std::to_string(int(e.right()))
           + "," + std::to_string(int(e.bottom()));
}

bool isBlank(const QString& s) { return s.trimmed().isEmpty(); }

// Texts that pass an edge of the printable area.
std::vector<std::string> outsideThePaper(const Sheet& s)
{
    std::vector<std::string> out;
    for (const Sheet::Text& t : s.Texts) {
        const QRectF& e = t.Drawn.Extent;
        if (!isBlank(t.Drawn.Text)
            && (e.left() < -1 || e.top() < -1 || e.right() > s.Width + 1 || e.bottom() > s.Height + 1))
            out.push_back(describeText(t) + " on a page of " + std::to_string(s.Width) + " x " + std::to_string(s.Height));
    }
    return out;
}

// Texts drawn over each other (a heading over a row, a cell running into the next).
std::vector<std::string> overlapping(const Sheet& s)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < s.Texts.size(); ++i)
        for (size_t j = i + 1; j < s.Texts.size(); ++j) {
            const Sheet::Text& a = s.Texts[i];
            const Sheet::Text& b = s.Texts[j];
            if (a.Page != b.Page || isBlank(a.Drawn.Text) || isBlank(b.Drawn.Text))
                continue;
            const QRectF both = a.Drawn.Extent.intersected(b.Drawn.Extent);
            if (both.width() > 1 && both.height() > 1)
                out.push_back(describeText(a) + " under " + describeText(b));
        }
    return out;
}

// Texts whose lines break inside a word: a value of one word on more than
// one line ("12.4" over "4"), or a line that ends where its word goes on.
// Lines break at blanks, and after a hyphen or a slash.
std::vector<std::string> splitValues(const Sheet& s)
{
    std::vector<std::string> out;
    for (const Sheet::Text& t : s.Texts) {
        const QStringList words = t.Drawn.Text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        const QStringList& lines = t.Drawn.Lines;
        if (words.size() == 1 && lines.size() > 1) {
            out.push_back(describeText(t));
            continue;
        }
        // Each word whole on a line, or in pieces that end in "-" or "/" at a line's end.
        qsizetype w = 0;
        QString rest;
        bool whole = true;
        for (qsizetype l = 0; l < lines.size() && whole; ++l) {
            const QStringList pieces = lines[l].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            for (qsizetype k = 0; k < pieces.size() && whole; ++k) {
                if (rest.isEmpty()) {
                    if (w >= words.size()) {
                        whole = false;
                        break;
                    }
                    rest = words[w++];
                }
                const bool lastOfLine = k + 1 == pieces.size();
                if (rest == pieces[k])
                    rest.clear();
                else if (lastOfLine && rest.startsWith(pieces[k]) && (pieces[k].endsWith(u'-') || pieces[k].endsWith(u'/')))
                    rest = rest.mid(pieces[k].size());
                else
                    whole = false;
            }
        }
        if (!whole || !rest.isEmpty() || (w < words.size() && lines.size() > 1))
            out.push_back(describeText(t));
    }
    return out;
}

// Headings (or a section's title) with no row under them in their list
// column: left alone at a page's foot, or followed by the next section.
std::vector<std::string> orphanHeadings(const Sheet& s, const QStringList& headings, int listColumns)
{
    auto listOf = [&](const Sheet::Text& t) { return std::make_pair(t.Page, int(t.Drawn.Extent.left() * listColumns / s.Width)); };
    std::vector<std::string> out;
    for (const Sheet::Text& h : s.Texts) {
        if (!headings.contains(h.Drawn.Text))
            continue;
        // The texts next below it in its list: a row of cards (or "(none)").
        const Sheet::Text* next = nullptr;
        for (const Sheet::Text& t : s.Texts)
            if (listOf(t) == listOf(h) && !isBlank(t.Drawn.Text) && t.Drawn.Extent.top() > h.Drawn.Extent.top() + 1
                && (!next || t.Drawn.Extent.top() < next->Drawn.Extent.top()))
                next = &t;
        const bool title = h.Drawn.Text.startsWith(QStringLiteral("I "));
        if (!next || (!title && headings.contains(next->Drawn.Text)))
            out.push_back(describeText(h));
    }
    return out;
}

std::string listed(const std::vector<std::string>& problems)
{
    std::string s;
    for (size_t i = 0; i < problems.size() && i < 8; ++i)
        s += "\n  " + problems[i];
    if (problems.size() > 8)
        s += "\n  ... " + std::to_string(problems.size()) + " in all";
    return s;
}

// Cards of the shipped master: long names, long costs, */*, the longest rules texts.
const QStringList CardNames = {
    "Merfolk of the Pearl Trident", "Circle of Protection: Black", "Two-Headed Giant of Foriys", "Force of Nature",
    "Vesuvan Doppelganger",         "Volcanic Eruption",           "Raging River",               "Gaea's Liege",
    "Siren's Call",                 "Clockwork Beast",             "Lich",                       "Balance",
    "Demonic Hordes",               "Lord of Atlantis",            "Basalt Monolith",            "Mana Vault",
};

// Cards with the longest names (40 letters, the most a card file holds) and
// type lines (50): name, edition, colour, cost, type, rules text.
const std::vector<QStringList> LongCards = {
    {"Infernal Spawn of Infernal Spawn of Evil", "UG", "B", "6BB", "Creature \u2014 Demon Child",
     "Flying, first strike. When it comes into play, you may pay one life."},
    {"Hanweir Watchkeep // Bane of Hanweir", "UG", "R", "2R", "Creature \u2014 Human Warrior Werewolf",
     "Defender. At the beginning of each upkeep, if no spells were cast last turn, transform it."},
    {"Urza's Clockwork Forgemaster of Tolaria", "UG", "Art", "4", "Legendary Artifact Creature \u2014 Phyrexian Artificer",
     "Tap: Untap target artifact."},
};

// The shipped data as a first start copies it, its master list open, the
// settings' defaults; the printer chooser is the program's own, answered
// through the real print dialog, and what its printer draws is watched.
struct ShippedCardsEnv : StatsEnv {
    QtUiServices Real{std::make_unique<ScriptedProgressBox>()};
    Sheet Drawn;
    std::vector<qvtest::CardValues> Cards; // master rows of CardNames, one edition each

    ShippedCardsEnv()
    {
        CopyShippedData(ResolveShippedData(), State.AppDir);
        LoadINIFile(State);
        State.Settings.PrintMargin = -1;
        State.Paths.SortOrder[5] = QStringLiteral("[Name]");
        const QString master = State.AppDir + QStringLiteral("master.mdb");
        // Cards of later editions with the longest names and type lines a
        // card file holds, in the shipped master's shape.
        {
            DatabasePtr db = OpenDatabase(master);
            for (const QStringList& c : LongCards)
                db->Execute(QStringLiteral("INSERT INTO Cards (Name, Edition, Color, Rarity, Cost, Type, Text, Artist, "
                                           "Value, Mana, Seq, PrintFormat) VALUES (?, ?, ?, 'R', ?, ?, ?, 'Ann Artist', 0, "
                                           "0, 0, 'NF')"),
                            {c[0], c[1], c[2], c[3], c[4], c[5]});
            db->Close();
        }
        OpenMasterTold(State, master);
        Ui.PrinterChooser = [this](const PrinterDialogRequest& r) {
            std::optional<PrinterDialogAnswer> a = Real.ChoosePrinter(r);
            auto* p = a && a->Device ? dynamic_cast<QtPrinter*>(a->Device.get()) : nullptr;
            if (p) {
                Drawn = Sheet{};
                p->SetTextObserver([this, p](const QtPrinter::DrawnText& t) {
                    Drawn.Width = p->ScaleWidth();
                    Drawn.Height = p->ScaleHeight();
                    Drawn.Paper = p->PaperMargins();
                    Drawn.Dpi = p->DpiX();
                    Drawn.Texts.push_back({p->Page(), t});
                });
                p->SetBoxObserver([this, p](const QRect& box) { Drawn.Boxes.push_back({p->Page(), box}); });
            }
            return a;
        };
        DatabasePtr db = OpenDatabase(State.Slots.Master().Path());
        for (const QString& name : CardNames) {
            RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Cards WHERE Name = ?"),
                                                RecordsetType::Snapshot, RecordsetOption::None, {name});
            EXPECT_FALSE(rs->Eof()) << name.toStdString();
            if (rs->Eof())
                continue;
            qvtest::CardValues row;
            for (const char* f : {"Name", "Edition", "Color", "Cost", "Type", "P/T", "Text", "Rarity"})
                row[QString::fromLatin1(f)] = rs->Value(QString::fromLatin1(f));
            Cards.push_back(row);
        }
        db->Close();
    }
    ~ShippedCardsEnv()
    {
        State.Slots.Master().CloseHandles();
    }

    // A deck of the cards, four times over (long lists run over pages).
    void deck()
    {
        std::vector<CardRow> rows;
        for (int round = 0; round < 4; ++round)
            for (size_t i = 0; i < Cards.size(); ++i) {
                CardRow r(Cards[i].begin(), Cards[i].end());
                r["Qty"] = int(i % 4 + 1 + 8 * round);
                r["Sideboard"] = int(i % 3);
                r["Note"] = QStringLiteral("Trade bait");
                r["PrintFormat"] = "NF";
                rows.push_back(r);
            }
        load(DatabaseKind::Deck, rows, 1, QStringLiteral("Burn Deck.mdb"));
    }
    // The default inventory: the cards to sell and to buy, with prices.
    void inventory()
    {
        const double prices[] = {12.44, 1234.56, 0.25, 149.99};
        std::vector<CardRow> rows;
        for (int round = 0; round < 6; ++round)
            for (size_t i = 0; i < Cards.size(); ++i) {
                CardRow r;
                for (const char* f : {"Name", "Edition", "Color", "Type", "Rarity"})
                    r[QString::fromLatin1(f)] = Cards[i].at(QString::fromLatin1(f));
                r["Qty"] = 4;
                r["Sell"] = int((i + round) % 2 * 3);
                r["Buy"] = int((i + round + 1) % 2 * 12);
                r["Used"] = 0;
                r["Value"] = prices[(i + round) % 4];
                r["PrintFormat"] = "NF";
                rows.push_back(r);
            }
        State.Slots.DefaultInventoryPath = load(DatabaseKind::Inventory, rows, 2, QStringLiteral("Trades.mdb"));
    }
};

struct PaperCase {
    QPageSize::PageSizeId Paper;
    const char* Name;
};
const PaperCase PaperSizes[] = {{QPageSize::Letter, "Letter"}, {QPageSize::A4, "A4"}, {QPageSize::A5, "A5"}};
const QPageLayout::Orientation Orientations[] = {QPageLayout::Portrait, QPageLayout::Landscape};

std::string runName(const PaperCase& paper, QPageLayout::Orientation orientation)
{
    return std::string(paper.Name) + (orientation == QPageLayout::Landscape ? " landscape" : " portrait");
}

// The design places of the proxy cards, four a page with spacing (design
// units), and each card's rules text box with the template on.
const int SlotX[] = {307, 1354};
const int SlotY[] = {363, 1756};

double mm(double pixels, double dpi) { return pixels / dpi * 25.4; }

// A card's size: 63 x 88 mm, the size of the cards a proxy is sleeved with.
constexpr double CardWidthMm = 63;
constexpr double CardHeightMm = 88;

// The cards named in the message about text that was cut, with what of
// each was cut.
std::map<QString, QStringList> namedAsCut(const QStringList& prompts)
{
    std::map<QString, QStringList> out;
    for (const QString& p : prompts) {
        if (!p.startsWith(QStringLiteral("Some text did not fit on these cards")))
            continue;
        for (const QString& line : p.split(u'\r').mid(1)) {
            const qsizetype open = line.lastIndexOf(QStringLiteral(" ("));
            out[line.left(open)] = line.mid(open + 2).chopped(1).split(QStringLiteral(", "));
        }
    }
    return out;
}

// The proxies on a printout: each card's outer box (its black edge, 740 x
// 1030 of the 300ths of an inch it is drawn in), in the order drawn.
std::vector<Sheet::Box> cardBoxes(const Sheet& s)
{
    std::vector<Sheet::Box> out;
    for (const Sheet::Box& b : s.Boxes) {
        const double ratio = double(b.Place.height()) / std::max(1, b.Place.width());
        if (std::abs(ratio - 1030.0 / 740) < 0.02 && mm(b.Place.width(), s.Dpi) > 30)
            out.push_back(b);
    }
    return out;
}

// How many cards of 63 x 88 mm the printable area holds across and down,
// at most two (four a page) or three (nine).
int cardsAPage(const Sheet& s, int n)
{
    const int wanted = n == 4 ? 2 : 3;
    const int across = std::min(wanted, int(mm(s.Width, s.Dpi) / CardWidthMm));
    const int down = std::min(wanted, int(mm(s.Height, s.Dpi) / CardHeightMm));
    return std::max(1, across) * std::max(1, down);
}

} // namespace

// Every paper, orientation and list size: the card list (a deck of the
// shipped master's cards with long names, costs and rules texts; an
// inventory with prices) and the trade list (prices of every width) keep
// every text inside the printable area, put no heading over a row, draw
// every value whole on one line and leave no heading alone at a page's
// foot. At 16 points every heading is whole (on two lines rather than cut)
// and a price is drawn smaller only where its column cannot hold it, the
// prices' columns getting their room first. The trade list takes the
// orientation chosen in the dialog.
TEST(EveryPaper, PrintoutsStayOnThePaperAndWhole)
{
    ShippedCardsEnv env;
    env.deck();
    env.inventory();
    env.State.Settings.TradeListBuySell = 3;
    const QStringList headings = {"Name", "Nam", "Na", "I Have", "I Want"};
    // The deck's headings as its built-in layout gives them: three letters
    // for a column designed narrower than 90 units.
    const QStringList deckHeadings = {"Qty", "Name", "Col", "Cost", "Type", "P/T", "Sid", "Note", "Text"};
    auto checkList = [&](const char* what, int listColumns) {
        EXPECT_TRUE(env.prompts().isEmpty()) << what << ": " << env.prompts().join("|").toStdString();
        ASSERT_GT(env.Drawn.Texts.size(), 50u) << what;
        EXPECT_TRUE(outsideThePaper(env.Drawn).empty()) << what << listed(outsideThePaper(env.Drawn));
        EXPECT_TRUE(overlapping(env.Drawn).empty()) << what << listed(overlapping(env.Drawn));
        EXPECT_TRUE(splitValues(env.Drawn).empty()) << what << listed(splitValues(env.Drawn));
        EXPECT_TRUE(orphanHeadings(env.Drawn, headings, listColumns).empty())
            << what << listed(orphanHeadings(env.Drawn, headings, listColumns));
    };
    int run = 0;
    for (const PaperCase& paper : PaperSizes)
        for (QPageLayout::Orientation orientation : Orientations)
            for (int size : {8, 16}) {
                const bool landscape = orientation == QPageLayout::Landscape;
                SCOPED_TRACE(runName(paper, orientation) + " " + std::to_string(size) + " pt");
                // A grid's list with its kind's built-in layout at this size and orientation.
                auto printList = [&](DatabaseKind kind, int16_t grid) {
                    SetDefaultPrintFormat(kind, env.State.PrintFormats);
                    env.State.PrintFormats.FontSize[KindIndex(kind)] = int16_t(size);
                    env.State.PrintFormats.Orientation[KindIndex(kind)] = landscape ? "L" : "P";
                    PrintDialogUser user(env.file(QStringLiteral("list%1.pdf").arg(++run)), paper.Paper, orientation);
                    CardListPrintHost host;
                    host.ShowPrintFormat = [](const PrintFormatRequest& r) { return PrintFormatAnswer{r.Title, 2}; };
                    env.Ui.Messages.clear();
                    toldprint::StartCardList(env.State, grid, host);
                    return user.Done();
                };
                ASSERT_TRUE(printList(DatabaseKind::Deck, 1));
                checkList("card list", 1);
                // Every heading whole.
                for (const QString& h : deckHeadings) {
                    const bool whole = std::any_of(env.Drawn.Texts.begin(), env.Drawn.Texts.end(),
                                                   [&](const Sheet::Text& t) { return t.Drawn.Text == h; });
                    EXPECT_TRUE(whole) << "the heading " << h.toStdString() << " is not drawn whole";
                }

                // The inventory's list (two list columns) with its prices at 16 points.
                if (size == 16) {
                    ASSERT_TRUE(printList(DatabaseKind::Inventory, 2));
                    checkList("inventory list", 2);
                    // The list's line at its size: the tallest line of a quantity.
                    double line = 0;
                    for (const Sheet::Text& t : env.Drawn.Texts)
                        if (t.Drawn.Text == "4")
                            line = std::max(line, t.Drawn.Extent.height());
                    ASSERT_GT(line, 0);
                    // Each price at the list's size, or smaller only where
                    // that size would run it past its column: the place up
                    // to the next heading ("Rar").
                    std::map<int, std::vector<double>> rarityLefts; // page -> lefts of the "Rar" headings
                    for (const Sheet::Text& t : env.Drawn.Texts)
                        if (t.Drawn.Text == "Rar")
                            rarityLefts[t.Page].push_back(t.Drawn.Extent.left());
                    int prices = 0;
                    static const QRegularExpression price(QStringLiteral("^\\S*[0-9]\\.[0-9][0-9]\\S*$"));
                    for (const Sheet::Text& t : env.Drawn.Texts) {
                        if (!price.match(t.Drawn.Text).hasMatch())
                            continue;
                        ++prices;
                        const QRectF& e = t.Drawn.Extent;
                        if (e.height() >= line * 0.97)
                            continue;
                        double next = 1e9;
                        for (double left : rarityLefts[t.Page])
                            if (left > e.left())
                                next = std::min(next, left);
                        // (Less the room kept between columns: a blank's.)
                        EXPECT_GT(e.width() * line / e.height(), next - e.left() - line / 4)
                            << describeText(t) << " is drawn smaller than the list (" << e.height() << " of " << line
                            << ") but its column holds it";
                        // The columns give prices their room first: on a Letter or an A4 page they all hold theirs.
                        EXPECT_EQ(paper.Paper, QPageSize::A5) << describeText(t) << " is drawn smaller than the list";
                    }
                    EXPECT_GT(prices, 20);
                }

                // The trade list (its font fixed) once a paper and orientation:
                // on the paper as the dialog turned it.
                if (size == 8) {
                    PrintDialogUser user(env.file(QStringLiteral("trade%1.pdf").arg(++run)), paper.Paper, orientation);
                    env.Ui.Messages.clear();
                    toldprint::TradeList(env.State, [] { return true; });
                    ASSERT_TRUE(user.Done());
                    checkList("trade list", 2);
                    EXPECT_EQ(env.Drawn.Landscape(), landscape) << "trade list";
                }
            }
}

// The rulings report and the sealed-deck report on every paper, in the
// orientation chosen in the print dialog: nothing off the printable area.
// The rulings of cards with long names (a flip card's two names wrap to
// more lines than their rulings take) go to a new page where their name
// does not fit, not only their rulings.
TEST(EveryPaper, RulingsAndSealedReportsFollowTheDialog)
{
    ShippedCardsEnv env;
    // Flip cards: two names each, up to the 40 letters a card file holds.
    const QStringList names = {
        "Hanweir Watchkeep // Bane of Hanweir",     "Kessig Prowler // Sinuous Predator",
        "Thing in the Ice // Awoken Horror",        "Bloodline Keeper // Lord of Lineage",
        "Civilized Scholar // Homicidal Brute",     "Village Ironsmith // Ironfang",
        "Tormented Pariah // Rampaging Werewolf",   "Gatstaf Shepherd // Gatstaf Howler",
        "Reckless Waif // Merciless Predator",      "Mayor of Avabruck // Howlpack Alpha",
        "Daybreak Ranger // Nightfall Predator",    "Instigator Gang // Wildblood Pack",
        "Kruin Outlaw // Terror of Kruin Pass",     "Grizzled Outcasts // Krallenhorde Wanton",
        "Elusive Tormentor // Insidious Mist",      "Startled Awake // Persistent Nightmare",
        "Westvale Abbey // Ormendahl",              "Conduit of Storms // Conduit of Emrakul",
        "Docent of Perfection // Final Iteration",  "Cloistered Youth // Unholy Fiend",
        "Screeching Bat // Stalking Vampire",       "Chalice of Life // Chalice of Death",
        "Scorned Villager // Moonscarred Werewolf", "Villagers of Estwald // Howlpack Estwald",
        "Wolfbitten Captive // Krallenhorde Bane", "Afflicted Deserter // Werewolf Ransacker",
        "Hinterland Hermit // Hinterland Scourge",  "Lambholt Elder // Silverpelt Werewolf",
        "Soul Seizer // Ghastly Haunting",          "Chosen of Markov // Markov's Servant",
        "Mondronen Shaman // Tovolar's Magehunter", "Vastwood Seer // Nissa, Sage Animist",
        "Ravenous Demon // Archdemon of Greed",     "Brutal Cathar // Moonrage Brute",
        "Outland Liberator // Frenzied Trapper", "Kessig Naturalist // Ulvenwald Lord",
        "Shady Traveler // Stalking Predator",
    };
    // One short ruling each, a second for every third card.
    ASSERT_TRUE(QDir(env.State.AppDir).mkpath(QStringLiteral("data")));
    const QString rulingsFile = env.State.AppDir + QStringLiteral("data/Rulings.Dat");
    CreateRulingsDB(rulingsFile);
    {
        DatabasePtr db = OpenDatabase(rulingsFile);
        for (qsizetype i = 0; i < names.size(); ++i)
            db->Execute(QStringLiteral("INSERT INTO Rulings (Name, Rulings) VALUES (?, ?)"),
                        {names[i], i % 3 == 0 ? QStringLiteral("It transforms at the beginning of each upkeep.\r\n"
                                                               "Both faces are the same card.")
                                              : QStringLiteral("It transforms at the beginning of each upkeep.")});
        db->Close();
    }
    (void)OpenRulingsDB(env.State);
    ASSERT_TRUE(env.State.Slots.RulingsTable);
    std::vector<CardRow> rows;
    for (const QString& n : names)
        rows.push_back({{"Name", n}, {"Edition", "UG"}, {"Qty", 1}});
    const QString source = env.load(DatabaseKind::Deck, rows, 1, QStringLiteral("Flip cards.mdb"));
    QStringList sealed;
    for (int i = 0; i < 60; ++i)
        sealed << QStringLiteral("G\t%1\tC\tUG").arg(names[i % names.size()]);

    int run = 0;
    int longNamesAtAPageEnd = 0;
    for (const PaperCase& paper : PaperSizes)
        for (QPageLayout::Orientation orientation : Orientations) {
            const bool landscape = orientation == QPageLayout::Landscape;
            SCOPED_TRACE(runName(paper, orientation));
            {
                PrintDialogUser user(env.file(QStringLiteral("rulings%1.pdf").arg(++run)), paper.Paper, orientation);
                env.Ui.Messages.clear();
                env.Ui.OpenFileAnswers = {source};
                toldprint::Rulings(env.State);
                ASSERT_TRUE(user.Done());
            }
            EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
            EXPECT_EQ(env.Drawn.Landscape(), landscape) << "rulings";
            EXPECT_TRUE(outsideThePaper(env.Drawn).empty()) << "rulings" << listed(outsideThePaper(env.Drawn));
            EXPECT_TRUE(overlapping(env.Drawn).empty()) << "rulings" << listed(overlapping(env.Drawn));
            EXPECT_TRUE(splitValues(env.Drawn).empty()) << "rulings" << listed(splitValues(env.Drawn));
            // The last row of each full page: its name takes more lines than its rulings.
            for (int page = 1; page < env.Drawn.Pages(); ++page) {
                const Sheet::Text* last = nullptr;
                for (const Sheet::Text& t : env.Drawn.Texts)
                    if (t.Page == page && names.contains(t.Drawn.Text)
                        && (!last || t.Drawn.Extent.top() > last->Drawn.Extent.top()))
                        last = &t;
                if (!last)
                    continue;
                for (const Sheet::Text& t : env.Drawn.Texts)
                    if (t.Page == page && &t != last && std::abs(t.Drawn.Extent.top() - last->Drawn.Extent.top()) < 2
                        && t.Drawn.Lines.size() < last->Drawn.Lines.size())
                        ++longNamesAtAPageEnd;
            }
            {
                PrintDialogUser user(env.file(QStringLiteral("sealed%1.pdf").arg(++run)), paper.Paper, orientation);
                env.Ui.Messages.clear();
                QString path;
                RunAndTell(env.State, [&](CommandQuestions& q) { return PrintSealedDeck(env.State, q, sealed, path); });
                ASSERT_TRUE(user.Done());
            }
            EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
            EXPECT_EQ(env.Drawn.Landscape(), landscape) << "sealed deck";
            EXPECT_TRUE(outsideThePaper(env.Drawn).empty()) << "sealed deck" << listed(outsideThePaper(env.Drawn));
            EXPECT_TRUE(overlapping(env.Drawn).empty()) << "sealed deck" << listed(overlapping(env.Drawn));
        }
    // What the test is about happened: a name taller than its rulings ended a page.
    EXPECT_GT(longNamesAtAPageEnd, 0);
    env.State.Slots.RulingsTable.reset();
    env.State.Slots.RulingsDB.reset();
}

// Proxies on every paper, in both orientations, four and nine a page: every
// card at its real size (63 x 88 mm within 1 mm), as many a page as the
// printable area holds of them (never more than asked), all on the paper,
// a full page's cards in its middle (as much paper left of them as right,
// above as below, within a millimetre: a card's edge lies 5 units into its
// slot);
// each name and type line whole on one line inside its bar; the notice at
// the end names exactly the cards with a text past its place.
TEST(EveryPaper, ProxiesAtCardSize)
{
    ShippedCardsEnv env;
    QStringList queue;
    QStringList printed; // the names, in the order of the queue
    for (const qvtest::CardValues& c : env.Cards) {
        queue << c.at("Name").toString() + u'\t' + c.at("Edition").toString() + u'\t' + c.at("Rarity").toString();
        printed << c.at("Name").toString();
    }
    for (const QStringList& c : LongCards) {
        queue << c[0] + QStringLiteral("\tUG\tR");
        printed << c[0];
    }
    env.load(DatabaseKind::Deck, {}, 1, QStringLiteral("Empty.mdb"));
    int run = 0;
    for (const PaperCase& paper : PaperSizes)
        for (QPageLayout::Orientation orientation : Orientations)
            for (int n : {4, 9}) {
                const bool landscape = orientation == QPageLayout::Landscape;
                SCOPED_TRACE(runName(paper, orientation) + ", " + std::to_string(n) + " a page");
                env.State.Settings.ProxiesPerPage = int16_t(n);
                PrintDialogUser user(env.file(QStringLiteral("proxies%1.pdf").arg(++run)), paper.Paper, orientation);
                env.Ui.Messages.clear();
                EXPECT_TRUE(toldprint::Proxy(env.State, ProxyPrintRequest{queue, 0, {}, &SlotOfGrid(env.State, 1)}));
                ASSERT_TRUE(user.Done());
                const Sheet& s = env.Drawn;
                EXPECT_EQ(s.Landscape(), landscape);
                EXPECT_TRUE(outsideThePaper(s).empty()) << listed(outsideThePaper(s));
                EXPECT_TRUE(overlapping(s).empty()) << listed(overlapping(s));
                EXPECT_TRUE(splitValues(s).empty()) << listed(splitValues(s));

                // Every card at its real size, inside the paper; full pages of as many as it holds.
                const std::vector<Sheet::Box> cards = cardBoxes(s);
                ASSERT_EQ(cards.size(), size_t(printed.size()));
                const int perPage = cardsAPage(s, n);
                std::map<int, int> onPage;
                for (const Sheet::Box& c : cards) {
                    const double w = mm(c.Place.width(), s.Dpi), h = mm(c.Place.height(), s.Dpi);
                    EXPECT_NEAR(w, CardWidthMm, 1) << "page " << c.Page;
                    EXPECT_NEAR(h, CardHeightMm, 1) << "page " << c.Page;
                    EXPECT_TRUE(QRect(0, 0, s.Width, s.Height).contains(c.Place)) << "page " << c.Page;
                    ++onPage[c.Page];
                }
                for (const auto& [page, count] : onPage) {
                    if (page < int(onPage.size())) {
                        EXPECT_EQ(count, perPage) << "page " << page;
                    }
                }
                for (const auto& [page, count] : onPage) {
                    if (count != perPage)
                        continue;
                    QRect block;
                    for (const Sheet::Box& c : cards)
                        if (c.Page == page)
                            block |= c.Place;
                    const double left = mm(s.Paper.left() + block.left(), s.Dpi);
                    const double right = mm(s.Paper.right() + s.Width - 1 - block.right(), s.Dpi);
                    const double top = mm(s.Paper.top() + block.top(), s.Dpi);
                    const double bottom = mm(s.Paper.bottom() + s.Height - 1 - block.bottom(), s.Dpi);
                    EXPECT_NEAR(left, right, 1) << "page " << page;
                    EXPECT_NEAR(top, bottom, 1) << "page " << page;
                }
                EXPECT_LE(perPage, n);

                // The texts of each card, in design units from its box: the
                // name bar, the type bar and the rules text box over the template.
                const std::map<QString, QStringList> cut = namedAsCut(env.prompts());
                const double unit = s.Dpi / 300;
                std::map<QString, QStringList> passing;
                for (const Sheet::Text& t : s.Texts) {
                    if (isBlank(t.Drawn.Text))
                        continue;
                    const QRectF& e = t.Drawn.Extent;
                    size_t card = cards.size();
                    for (size_t i = 0; i < cards.size(); ++i)
                        if (cards[i].Page == t.Page && QRectF(cards[i].Place).contains(e.center()))
                            card = i;
                    ASSERT_LT(card, cards.size()) << describeText(t);
                    const QString name = printed[qsizetype(card)];
                    const QRectF at((e.left() - cards[card].Place.left()) / unit, (e.top() - cards[card].Place.top()) / unit,
                                    e.width() / unit, e.height() / unit);
                    // The bars of the template (drawn 31 units inside the box):
                    // name 53..692 x 37..93, type 61..684 x 579..631; the rules
                    // box 108..637 x 640..920.
                    struct Part {
                        const char* What;
                        QRectF Place; // where its text must lie
                        double Top, Bottom, LeftBefore; // where a text is taken to be of it
                        bool OneLine;
                    };
                    const Part parts[] = {
                        {"name", QRectF(QPointF(53, 37), QPointF(692, 93)), 31, 87, 300, true},
                        {"type line", QRectF(QPointF(61, 579), QPointF(684, 631)), 573, 625, 400, true},
                        {"rules text", QRectF(QPointF(108, 640), QPointF(637, 920)), 634, 930, 1000, false},
                    };
                    for (const Part& part : parts) {
                        if (at.top() < part.Top || at.top() > part.Bottom || at.left() > part.LeftBefore)
                            continue; // another part's text (the cost, the edition, the artist)
                        if (part.OneLine) {
                            EXPECT_EQ(t.Drawn.Lines.size(), 1) << name.toStdString() << "'s " << part.What << ": "
                                                                << describeText(t);
                        }
                        // A line's box stands a little above and below its letters.
                        const QRectF inside = part.Place.adjusted(-0.5, -6, 0.5, part.OneLine ? 6 : 0.5);
                        if (!inside.contains(at) && !passing[name].contains(part.What))
                            passing[name] << part.What;
                    }
                }
                for (auto& [name, parts] : passing)
                    std::sort(parts.begin(), parts.end());
                std::map<QString, QStringList> told = cut;
                for (auto& [name, parts] : told)
                    std::sort(parts.begin(), parts.end());
                EXPECT_EQ(told, passing) << env.prompts().join("|").toStdString();
                // No name or type line is cut: the longest ones fit their bars.
                for (const auto& [name, parts] : passing)
                    EXPECT_EQ(parts, QStringList{"rules text"}) << name.toStdString();
            }
}

namespace {

// The template picture a card of a colour code prints over (the table of
// the proxy card face).
QString templateOf(const QString& color)
{
    const QString code = color.trimmed().toUpper();
    if (code == "R") return "template_red.jpg";
    if (code == "U") return "template_blue.jpg";
    if (code == "B") return "template_black.jpg";
    if (code == "G") return "template_green.jpg";
    if (code == "W") return "template_white.jpg";
    if (code == "GLD") return "template_gold.jpg";
    if (code == "LND") return "template_land.jpg";
    return "template_artifact.jpg";
}

} // namespace

// Proxies of the shipped master's cards with the longest names, costs and
// rules texts, over the template pictures: every text lies on the light
// bars and box of its card's template (sampled along the text's edges in the
// shipped picture), none on the coloured frame; each line of a rules text is
// as tall as the others (no gap before the last line). With the "Magic"
// font and colour, the symbols' lines as well.
TEST(ProxyFaces, EveryTextInsideItsBarOrBox)
{
    ShippedCardsEnv env;
    RegisterSymbolFonts(env.State);
    ASSERT_TRUE(IsOn(env.State.SymbolFontInstalled));
    ASSERT_TRUE(IsOn(env.State.Settings.ProxyTemplate));
    QStringList queue;
    for (const qvtest::CardValues& c : env.Cards)
        queue << c.at("Name").toString() + u'\t' + c.at("Edition").toString() + u'\t' + c.at("Rarity").toString();
    env.load(DatabaseKind::Deck, {}, 1, QStringLiteral("Empty.mdb"));
    std::map<QString, QImage> templates;
    for (bool symbols : {false, true}) {
        SCOPED_TRACE(symbols ? "symbols and colour" : "plain");
        env.State.Settings.ProxyMagicFont = symbols ? 1 : 0;
        env.State.Settings.ProxyColor = symbols ? 1 : 0;
        PrintDialogUser user(env.file(symbols ? "symbols.pdf" : "plain.pdf"), QPageSize::Letter, QPageLayout::Portrait);
        env.Ui.Messages.clear();
        EXPECT_TRUE(toldprint::Proxy(env.State, ProxyPrintRequest{queue, 0, {}, &SlotOfGrid(env.State, 1)}));
        ASSERT_TRUE(user.Done());
        EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
        const double unit = env.Drawn.Dpi / 300;
        // Where the sheet lies on the page: the first card's black edge is 5
        // units inside its slot.
        QPoint sheet(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
        for (const Sheet::Box& b : cardBoxes(env.Drawn))
            if (b.Page == 1)
                sheet = QPoint(std::min(sheet.x(), int(std::lround(b.Place.left() / unit)) - 5 - SlotX[0]),
                               std::min(sheet.y(), int(std::lround(b.Place.top() / unit)) - 5 - SlotY[0]));
        ASSERT_LT(sheet.x(), std::numeric_limits<int>::max());
        std::map<int, std::vector<double>> ruleHeights; // card -> heights of its rules lines
        for (const Sheet::Text& t : env.Drawn.Texts) {
            if (isBlank(t.Drawn.Text))
                continue;
            const QRectF& e = t.Drawn.Extent;
            const double x = e.left() / unit - sheet.x(), y = e.top() / unit - sheet.y();
            const int slot = (t.Page - 1) * 4 + (x > SlotX[1] ? 1 : 0) + (y > SlotY[1] ? 2 : 0);
            ASSERT_LT(size_t(slot), env.Cards.size()) << describeText(t);
            // The text's extent on the template picture (drawn at 36, 36 of the card).
            const QRectF onTemplate(x - SlotX[slot % 2] - 36, y - SlotY[slot % 4 / 2] - 36, e.width() / unit,
                                    e.height() / unit);
            const QString file = templateOf(env.Cards[size_t(slot)].at("Color").toString());
            if (!templates.count(file))
                templates[file] = QImage(env.State.AppDir + "data/" + file);
            const QImage& picture = templates[file];
            ASSERT_FALSE(picture.isNull()) << file.toStdString();
            const QRectF inner = onTemplate.adjusted(1, 1, -1, -1);
            std::vector<QPointF> edge;
            for (double x = inner.left(); x <= inner.right(); x += 3)
                edge.insert(edge.end(), {{x, inner.top()}, {x, inner.bottom()}});
            for (double y = inner.top(); y <= inner.bottom(); y += 3)
                edge.insert(edge.end(), {{inner.left(), y}, {inner.right(), y}});
            for (const QPointF& at : edge) {
                const QColor c = picture.pixelColor(at.toPoint());
                if (std::min({c.red(), c.green(), c.blue()}) < 200) {
                    ADD_FAILURE() << env.Cards[size_t(slot)].at("Name").toString().toStdString() << ": "
                                  << describeText(t) << " lies on the frame of " << file.toStdString() << " at "
                                  << int(at.x()) << "," << int(at.y());
                    break;
                }
            }
            if (onTemplate.top() + 36 > 640 && onTemplate.top() + 36 < 940)
                ruleHeights[slot].push_back(e.height());
        }
        if (symbols)
            continue; // a line with a symbol may stand taller
        for (const auto& [slot, heights] : ruleHeights)
            for (double h : heights)
                EXPECT_NEAR(h, heights.front(), 1.0) << env.Cards[size_t(slot)].at("Name").toString().toStdString();
    }
}

// A PDF printed through the program's print dialog: the file offered takes
// the printout's own name (the deck's name, the report's title) in the folder
// of the PDF printed last, whatever other files were chosen meanwhile and
// also after the program starts again; the file written gets the mode any
// new file of the user gets (what the umask leaves of read and write for
// all), not the private mode of a temporary file.
TEST(PdfFile, TakesThePrintoutsNameInTheFolderLastUsedAndTheUsersMode)
{
    ShippedCardsEnv env;
    env.deck();
    env.inventory();
    env.State.Settings.TradeListBuySell = 3;
    // The user's umask for the test, as it was again afterwards.
    struct Umask {
        const mode_t Before = umask(027);
        ~Umask() { umask(Before); }
    } mask;
    const QString folder = env.file(QStringLiteral("printouts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The trade list and the deck's list printed to a PDF named `pdf`: the file the dialog offered.
    auto tradeList = [&](const QString& pdf) {
        PrintDialogUser user(folder + pdf, QPageSize::A4, QPageLayout::Portrait);
        toldprint::TradeList(env.State, [] { return true; });
        EXPECT_TRUE(user.Done());
        return user.Offered;
    };
    auto deckList = [&](const QString& pdf) {
        PrintDialogUser user(folder + pdf, QPageSize::A4, QPageLayout::Portrait);
        CardListPrintHost host;
        host.ShowPrintFormat = [](const PrintFormatRequest& r) { return PrintFormatAnswer{r.Title, 1}; };
        toldprint::StartCardList(env.State, 1, host);
        EXPECT_TRUE(user.Done());
        return user.Offered;
    };
    EXPECT_EQ(QFileInfo(tradeList(QStringLiteral("/trade.pdf"))).fileName(), "MtG Trade List.pdf");
    EXPECT_EQ(deckList(QStringLiteral("/list.pdf")), folder + QStringLiteral("/Burn Deck.pdf"));
    EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
    // A file chosen in another folder (a rulings database among the decks)
    // leaves the PDF's folder as it was.
    const QString decks = env.file(QStringLiteral("decks"));
    ASSERT_TRUE(QDir().mkpath(decks));
    qvtest::writeFile(decks + QStringLiteral("/Rulings.Dat"), QByteArray("x"));
    {
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                answer.stop();
                // The name typed, then Open.
                auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                auto* buttons = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                ASSERT_TRUE(name && buttons);
                name->setText(decks + QStringLiteral("/Rulings.Dat"));
                buttons->button(QDialogButtonBox::Open)->click();
            }
        });
        answer.start();
        FileDialogRequest request;
        request.Title = QStringLiteral("Open Rulings Database");
        EXPECT_EQ(env.Real.ChooseOpenFile(request), decks + QStringLiteral("/Rulings.Dat"));
    }
    EXPECT_EQ(tradeList(QStringLiteral("/trade again.pdf")), folder + QStringLiteral("/MtG Trade List.pdf"));
    // The next run of the program offers it too: the folder is in the settings file.
    ASSERT_TRUE(SaveINIFile(env.State));
    env.State.Settings.PdfFolder.clear();
    LoadINIFile(env.State);
    QtUiServices restarted{std::make_unique<ScriptedProgressBox>()};
    env.Ui.PrinterChooser = [&](const PrinterDialogRequest& r) { return restarted.ChoosePrinter(r); };
    EXPECT_EQ(deckList(QStringLiteral("/list again.pdf")), folder + QStringLiteral("/Burn Deck.pdf"));
    EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
    for (const char* name : {"trade.pdf", "list.pdf", "trade again.pdf", "list again.pdf"}) {
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(folder + u'/' + QLatin1String(name)).constData(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name; // 0666 less the umask 027
    }
    // Nothing is left beside them.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
}
