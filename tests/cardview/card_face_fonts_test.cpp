// A fresh install, as a new user has it: the shipped data copied at the first
// start, our own fonts registered. The card view of shipped cards draws the
// cost and the symbols of the card text in the mana-symbol font, the name in
// the card-name face, circles only under symbols, and a frame behind the
// white labels. The three views are written as a picture (card-views.png,
// qvtest::pictureFolder) for a person to look at.
#include "support/pane_numbers.h"
#include "app/first_start.h"
#include "support/test_support.h"
#include "app/symbol_fonts.h"
#include "cardview/ui/card_view_wiring.h"
#include "cardview/ui/view_card_form.h"
#include "db/reference_databases.h"
#include "mainwin/mainwin_fixture.h"

#include <QDir>
#include <QFontInfo>
#include <QPainter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <gtest/gtest.h>

namespace {

QLabel* Label(QWidget* w, const char* name) { return w->findChild<QLabel*>(QString::fromLatin1(name)); }

bool NamesSymbolFace(const QTextCharFormat& f)
{
    for (const QString& family : f.fontFamilies().toStringList())
        if (family.compare(QLatin1String(SymbolFontFace), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The characters of a document set in the symbol font, each checked to be
// drawn by our font; the fonts that drew any other run are not looked at.
QString SymbolRuns(const QTextDocument& doc, QStringList* wrongFonts)
{
    QString symbols;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!NamesSymbolFace(f.charFormat()) || f.text().trimmed().isEmpty())
                continue;
            symbols += f.text();
            const QString family = QFontInfo(f.charFormat().font()).family();
            if (family != QLatin1String(ShippedSymbolFontFamily))
                *wrongFonts << family;
        }
    return symbols;
}

struct FreshInstall {
    mwtest::Env env;
    std::unique_ptr<mwtest::Window> w;
    QString master;

    FreshInstall()
    {
        RunFirstStart(env.st);
        EXPECT_TRUE(env.st.StartupMessages.isEmpty());
        RegisterSymbolFonts(env.st, {env.st.AppDir + "fonts/"}, ShippedFontFolder(env.st.AppDir));
        master = env.st.AppDir + "master.mdb";
        // A split card with its two costs in one field, as users keep them.
        DatabasePtr db = OpenDatabase(master);
        db->Execute("INSERT INTO Cards (Name, Edition, Color, Type, Cost, Text, Artist, [Value], Mana, Seq, PrintFormat) "
                    "VALUES ('Fire // Ice', '4E', 'Gld', 'Instant', '1R // 1U', "
                    "'Fire: 2 damage split between one or two targets.;Ice: tap a permanent, then draw a card.', "
                    "'Franz Vohwinkel', 0, 2, 900, 'NF')");
        db->Close();
        w = std::make_unique<mwtest::Window>(env);
        ConnectCardViewWindows(*w->main);
        (void)OpenRulingsDB(env.st);
        (void)OpenLanguageDB(env.st);
        w->load(3, master);
        w->main->ApplyGridAppearance(); // as the start-up does once the master list is open
        w->load(1, master);
        env.ui.Messages.clear();
    }
    ~FreshInstall() { w->main->close(); }

    // Shows a card of the top grid in the card view (a double click opens
    // the view; later rows are followed by the open view).
    viewcardform* show(const QString& name, const QString& edition)
    {
        RecordsetPtr rs = PaneOfGrid(*w->main, 1).Slot().Records().Recordset();
        rs->FindFirst("[Name] = ? AND [Edition] = ?", {name, edition});
        EXPECT_FALSE(rs->NoMatch()) << name.toStdString();
        const int row = rs->AbsolutePosition();
        w->main->ActivateGrid(PaneOfGrid(*w->main, 1));
        w->current(1, row, "Name");
        if (!OpenViewCard(env.st)) {
            w->click(1, 1, row, "Name");
            emit w->grid(1)->DblClick();
        }
        QApplication::processEvents();
        viewcardform* view = OpenViewCard(env.st);
        EXPECT_NE(view, nullptr);
        return view;
    }
};

QImage FacePicture(viewcardform* view)
{
    auto* tabs = view->findChild<QTabWidget*>("vsIndexTab1");
    QWidget* face = view->findChild<QWidget*>("vsElastic1");
    tabs->setCurrentWidget(face);
    QApplication::processEvents();
    return face->grab().toImage();
}

} // namespace

TEST(CardFaceFonts, FreshInstallDrawsSymbolsInOurFontAndWritesThreeViews)
{
    FreshInstall f;
    ASSERT_EQ(f.env.st.SymbolFontInstalled, -1);
    ASSERT_EQ(f.env.st.NameFontInstalled, -1);
    std::vector<QImage> faces;

    // A red creature with a tap ability.
    viewcardform* view = f.show("Orcish Artillery", "A");
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(Label(view, "namelabel")->text(), "Orcish Artillery");
    EXPECT_EQ(QFontInfo(Label(view, "namelabel")->font()).family(), QLatin1String(ShippedNameFontFamily));
    EXPECT_EQ(Label(view, "costlabel1")->text(), "1RR");
    EXPECT_EQ(Label(view, "costlabel0")->text(), "OOO");
    for (const char* cost : {"costlabel0", "costlabel1"})
        EXPECT_EQ(QFontInfo(Label(view, cost)->font()).family(), QLatin1String(ShippedSymbolFontFamily)) << cost;
    QStringList wrong;
    EXPECT_EQ(SymbolRuns(*view->findChild<QTextEdit*>("cardtext")->document(), &wrong), "T");
    // The Card Text tab: the cost line and the tap symbol.
    const QString listing = SymbolRuns(*view->findChild<QTextEdit*>("textRTb")->document(), &wrong);
    EXPECT_TRUE(listing.startsWith("1RR")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("T")) << listing.toStdString();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(", ").toStdString();
    EXPECT_FALSE(view->findChild<QTextEdit*>("cardtext")->toPlainText().contains("<"));
    faces.push_back(FacePicture(view));

    // A split cost: circles under the four symbols only.
    view = f.show("Fire // Ice", "4E");
    EXPECT_EQ(Label(view, "costlabel1")->text(), "1R // 1U");
    EXPECT_EQ(Label(view, "costlabel0")->text(), "OO // OO");
    // Made small enough that no circle and no symbol is cut off, both rows alike.
    for (const char* cost : {"costlabel0", "costlabel1"}) {
        QLabel* l = Label(view, cost);
        EXPECT_LE(QFontMetricsF(l->font()).horizontalAdvance(l->text()), l->width()) << cost;
        EXPECT_EQ(l->font(), Label(view, "costlabel1")->font());
    }
    faces.push_back(FacePicture(view));

    // A land: its frame behind the white labels, its mana symbols in the text.
    view = f.show("Badlands", "A");
    EXPECT_EQ(Label(view, "costlabel0")->text(), "");
    EXPECT_FALSE(Label(view, "cardbgimage")->pixmap().isNull());
    EXPECT_EQ(SymbolRuns(*view->findChild<QTextEdit*>("cardtext")->document(), &wrong), "TBR");
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(", ").toStdString();
    faces.push_back(FacePicture(view));
    EXPECT_TRUE(f.env.ui.Messages.empty());

    // The three views side by side, for a person to judge.
    int width = 0, height = 0;
    for (const QImage& img : faces) {
        ASSERT_FALSE(img.isNull());
        width += img.width() + 10;
        height = std::max(height, img.height());
    }
    QImage sheet(width + 10, height + 20, QImage::Format_ARGB32);
    sheet.fill(QColor(128, 128, 128));
    QPainter p(&sheet);
    int x = 10;
    for (const QImage& img : faces) {
        p.drawImage(x, 10, img);
        x += img.width() + 10;
    }
    p.end();
    EXPECT_TRUE(sheet.save(qvtest::pictureFolder() + "/card-views.png"));
}

// The grids draw the Cost column in the symbol font while "Use Mana Font" is
// on (the default), and in the grid's own font when it is off.
TEST(CardFaceFonts, GridCostColumnInTheSymbolFont)
{
    FreshInstall f;
    ASSERT_EQ(f.env.st.Settings.GridManaFont, 1);
    DataGrid* grid = f.w->grid(1);
    const int cost = grid->ColumnIndexOf("Cost");
    const int name = grid->ColumnIndexOf("Name");
    ASSERT_GE(cost, 0);
    QAbstractItemModel* model = grid->View()->model();
    const QFont costFont = model->data(model->index(0, cost), Qt::FontRole).value<QFont>();
    EXPECT_EQ(QFontInfo(costFont).family(), QLatin1String(ShippedSymbolFontFamily));
    const QFont nameFont = model->data(model->index(0, name), Qt::FontRole).value<QFont>();
    EXPECT_EQ(QFontInfo(nameFont).family(), QLatin1String(ShippedNameFontFamily));

    // Off: the column is drawn like the others after the layout is applied again.
    f.env.st.Settings.GridManaFont = 0;
    f.w->load(1, f.master);
    model = grid->View()->model();
    EXPECT_FALSE(model->data(model->index(0, grid->ColumnIndexOf("Cost")), Qt::FontRole).isValid());
}
