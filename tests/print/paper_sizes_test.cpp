// Printouts on every paper the print dialog offers most (Letter, A4, A5),
// portrait and landscape, at the smallest and the largest list font the
// format dialog allows, chosen in the program's own print dialog as a user
// chooses them (the PDF file, then the paper in its Properties) and watched
// as the real printer draws them. The cards are the shipped master's.

#include "analysis/stats_fixture.h"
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
#include "print/trade_list.h"
#include "support/card_file_builder.h"
#include "print/told_print.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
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
    int Width = 0;
    int Height = 0;
    double Dpi = 0;
    std::vector<Text> Texts;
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
        State.Slots.MasterPath = State.AppDir + QStringLiteral("master.mdb");
        OpenSlotTold(State, MasterDatabase);
        Ui.PrinterChooser = [this](const PrinterDialogRequest& r) {
            std::optional<PrinterDialogAnswer> a = Real.ChoosePrinter(r);
            auto* p = a && a->Device ? dynamic_cast<QtPrinter*>(a->Device.get()) : nullptr;
            if (p) {
                Drawn = Sheet{};
                p->SetTextObserver([this, p](const QtPrinter::DrawnText& t) {
                    Drawn.Width = p->ScaleWidth();
                    Drawn.Height = p->ScaleHeight();
                    Drawn.Dpi = p->DpiX();
                    Drawn.Texts.push_back({p->Page(), t});
                });
            }
            return a;
        };
        DatabasePtr db = OpenDatabase(State.Slots.MasterPath);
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
        State.Slots.MasterTable.reset();
        State.Slots.MasterDB.reset();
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

// The design places of the proxy cards, four a page with spacing (design
// units), and each card's rules text box with the template on.
const int SlotX[] = {307, 1354};
const int SlotY[] = {363, 1756};
struct Box {
    double Left, Top, Right, Bottom;
};
const Box RulesBox{95 + 18, 645, 660 - 18, 925};

// The cards named in the message about cut rules text.
QStringList namedAsCut(const QStringList& prompts)
{
    for (const QString& p : prompts)
        if (p.startsWith(QStringLiteral("The rules text did not fit")))
            return p.section(u'\r', 1).split(QStringLiteral(", "));
    return {};
}

} // namespace

// Every paper, orientation and list size: the card list (a deck of the
// shipped master's cards with long names, costs and rules texts) and the
// trade list (prices of every width) keep every text inside the printable
// area, put no heading over a row, draw every value whole on one line and
// leave no heading alone at a page's foot; a proxy card is named as cut only
// when its rules text passes its box.
TEST(EveryPaper, PrintoutsStayOnThePaperAndWhole)
{
    ShippedCardsEnv env;
    env.deck();
    env.inventory();
    env.State.Settings.TradeListBuySell = 3;
    const QStringList headings = {"Name", "Nam", "Na", "I Have", "I Want"};
    int run = 0;
    for (const PaperCase& paper : PaperSizes)
        for (QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape})
            for (int size : {8, 16}) {
                const bool landscape = orientation == QPageLayout::Landscape;
                const std::string what = std::string(paper.Name) + (landscape ? " landscape " : " portrait ")
                                         + std::to_string(size) + " pt";
                SCOPED_TRACE(what);
                // The card list with the deck's built-in layout at this size and orientation.
                SetDefaultPrintFormat(DatabaseKind::Deck, env.State.PrintFormats);
                env.State.PrintFormats.FontSize[KindIndex(DatabaseKind::Deck)] = int16_t(size);
                env.State.PrintFormats.Orientation[KindIndex(DatabaseKind::Deck)] = landscape ? "L" : "P";
                {
                    PrintDialogUser user(env.file(QStringLiteral("list%1.pdf").arg(++run)), paper.Paper, orientation);
                    CardListPrintHost host;
                    host.ShowPrintFormat = [](const PrintFormatRequest& r) { return PrintFormatAnswer{r.Title, 2}; };
                    env.Ui.Messages.clear();
                    toldprint::StartCardList(env.State, 1, host);
                    ASSERT_TRUE(user.Done());
                }
                EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
                ASSERT_GT(env.Drawn.Texts.size(), 100u);
                EXPECT_TRUE(outsideThePaper(env.Drawn).empty()) << "card list" << listed(outsideThePaper(env.Drawn));
                EXPECT_TRUE(overlapping(env.Drawn).empty()) << "card list" << listed(overlapping(env.Drawn));
                EXPECT_TRUE(splitValues(env.Drawn).empty()) << "card list" << listed(splitValues(env.Drawn));
                EXPECT_TRUE(orphanHeadings(env.Drawn, headings, 1).empty())
                    << "card list" << listed(orphanHeadings(env.Drawn, headings, 1));

                // The trade list (portrait by its own layout, its font fixed): once a paper and orientation.
                if (size == 8) {
                    PrintDialogUser user(env.file(QStringLiteral("trade%1.pdf").arg(++run)), paper.Paper, orientation);
                    env.Ui.Messages.clear();
                    toldprint::TradeList(env.State, [] { return true; });
                    ASSERT_TRUE(user.Done());
                    EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
                    EXPECT_TRUE(outsideThePaper(env.Drawn).empty()) << "trade list" << listed(outsideThePaper(env.Drawn));
                    EXPECT_TRUE(overlapping(env.Drawn).empty()) << "trade list" << listed(overlapping(env.Drawn));
                    EXPECT_TRUE(splitValues(env.Drawn).empty()) << "trade list" << listed(splitValues(env.Drawn));
                    EXPECT_TRUE(orphanHeadings(env.Drawn, headings, 2).empty())
                        << "trade list" << listed(orphanHeadings(env.Drawn, headings, 2));
                }

                // Proxies of the cards (portrait, four a page, real card size): once a paper.
                if (size == 8 && !landscape) {
                    QStringList queue;
                    for (const qvtest::CardValues& c : env.Cards)
                        queue << c.at("Name").toString() + u'\t' + c.at("Edition").toString() + u'\t'
                                     + c.at("Rarity").toString();
                    PrintDialogUser user(env.file(QStringLiteral("proxies%1.pdf").arg(++run)), paper.Paper, orientation);
                    env.Ui.Messages.clear();
                    EXPECT_TRUE(toldprint::Proxy(env.State, ProxyPrintRequest{queue, 0, {}, 1}));
                    ASSERT_TRUE(user.Done());
                    // The rules lines of each card, in the order drawn: which pass the box.
                    const double unit = env.Drawn.Dpi / 300;
                    QStringList cut;
                    for (const Sheet::Text& t : env.Drawn.Texts) {
                        const QRectF& e = t.Drawn.Extent;
                        const int slot = (t.Page - 1) * 4 + (e.left() / unit > SlotX[1] ? 1 : 0)
                                         + (e.top() / unit > SlotY[1] ? 2 : 0);
                        const double top = e.top() / unit - SlotY[slot % 4 / 2];
                        const double left = e.left() / unit - SlotX[slot % 2];
                        if (top < RulesBox.Top - 5 || top > 940)
                            continue; // not the rules text
                        const bool inside = left >= RulesBox.Left - 0.5
                                            && e.right() / unit - SlotX[slot % 2] <= RulesBox.Right + 0.5
                                            && e.bottom() / unit - SlotY[slot % 4 / 2] <= RulesBox.Bottom + 0.5;
                        const QString name = env.Cards[size_t(slot)].at("Name").toString();
                        if (!inside && !cut.contains(name))
                            cut << name;
                    }
                    EXPECT_EQ(namedAsCut(env.prompts()), cut) << env.prompts().join("|").toStdString();
                    EXPECT_TRUE(overlapping(env.Drawn).empty()) << "proxies" << listed(overlapping(env.Drawn));
                    EXPECT_TRUE(splitValues(env.Drawn).empty()) << "proxies" << listed(splitValues(env.Drawn));
                    EXPECT_TRUE(outsideThePaper(env.Drawn).empty()) << "proxies" << listed(outsideThePaper(env.Drawn));
                }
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
        EXPECT_TRUE(toldprint::Proxy(env.State, ProxyPrintRequest{queue, 0, {}, 1}));
        ASSERT_TRUE(user.Done());
        EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
        const double unit = env.Drawn.Dpi / 300;
        std::map<int, std::vector<double>> ruleHeights; // card -> heights of its rules lines
        for (const Sheet::Text& t : env.Drawn.Texts) {
            if (isBlank(t.Drawn.Text))
                continue;
            const QRectF& e = t.Drawn.Extent;
            const int slot = (t.Page - 1) * 4 + (e.left() / unit > SlotX[1] ? 1 : 0) + (e.top() / unit > SlotY[1] ? 2 : 0);
            ASSERT_LT(size_t(slot), env.Cards.size()) << describeText(t);
            // The text's extent on the template picture (drawn at 36, 36 of the card).
            const QRectF onTemplate(e.left() / unit - SlotX[slot % 2] - 36, e.top() / unit - SlotY[slot % 4 / 2] - 36,
                                    e.width() / unit, e.height() / unit);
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
// of the PDF printed last; the file written gets the mode any new file of the
// user gets (what the umask leaves of read and write for all), not the
// private mode of a temporary file.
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
    {
        PrintDialogUser user(folder + QStringLiteral("/trade.pdf"), QPageSize::A4, QPageLayout::Portrait);
        toldprint::TradeList(env.State, [] { return true; });
        ASSERT_TRUE(user.Done());
        EXPECT_EQ(QFileInfo(user.Offered).fileName(), "MtG Trade List.pdf");
    }
    {
        PrintDialogUser user(folder + QStringLiteral("/list.pdf"), QPageSize::A4, QPageLayout::Portrait);
        CardListPrintHost host;
        host.ShowPrintFormat = [](const PrintFormatRequest& r) { return PrintFormatAnswer{r.Title, 1}; };
        toldprint::StartCardList(env.State, 1, host);
        ASSERT_TRUE(user.Done());
        EXPECT_EQ(user.Offered, folder + QStringLiteral("/Burn Deck.pdf"));
    }
    EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
    for (const char* name : {"trade.pdf", "list.pdf"}) {
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(folder + u'/' + QLatin1String(name)).constData(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name; // 0666 less the umask 027
    }
    // Nothing is left beside them.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}
