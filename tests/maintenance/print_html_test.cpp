#include "support/told_files.h"
#include "maintenance/ui/maintenance_wiring.h"
#include "maintenance/ui/print_html.h"
#include "db/database_kind.h"
#include "mainwin/mainwin_fixture.h"
#include "support/planted_schema.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A main window with a deck of hostile card names in the top grid, the
// shipped template in the data folder and no master list.
struct SaveAsEnv {
    mwtest::Env env;
    std::unique_ptr<mwtest::Window> w;
    QString deck;

    SaveAsEnv()
    {
        QDir().mkpath(env.dir.path() + "/data");
        QFile::copy(qvtest::sourceFile("data/quorvane.htm"), env.dir.path() + "/data/quorvane.htm");
        w = std::make_unique<mwtest::Window>(env);
        deck = mwtest::makeDeck(env.st, env.file("deck.mdb"),
                                {{"<script>alert(1)</script>", "TE", 4}, {"Fire & Ice", "AP", 2}, {"Say \"hi\">", "TE", 1}});
        w->load(1, deck);
        w->main->ActivateGrid(w->main->Top());
        env.ui.Messages.clear();
    }
    template <class T>
    static T* child(QWidget* form, const char* name)
    {
        T* c = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void click(QWidget* form, const char* name)
    {
        QTest::mouseClick(child<QWidget>(form, name), Qt::LeftButton);
        QApplication::processEvents();
    }
};

// Answers the Save As window once the menu command has shown it.
void whenShown(std::function<void(QWidget*)> answer)
{
    QTimer::singleShot(0, [answer] {
        if (QWidget* w = QApplication::activeModalWidget())
            answer(w);
        else
            whenShown(answer);
    });
}

} // namespace

// File > Save As opens the window without a master list; OK writes the page
// through the template with every cell's text escaped.
TEST(PrintHTMLWindow, SavesAnHtmlPageFromTheMenu)
{
    SaveAsEnv t;
    ConnectMaintenance(*t.w->main);
    QAction* item = t.w->main->MenuItem("mnuPrintHTML");
    ASSERT_TRUE(item->isEnabled());
    const QString out = t.env.dir.path() + "/cardlist.htm";
    bool seen = false;
    whenShown([&](QWidget* form) {
        seen = true;
        EXPECT_EQ(form->windowTitle(), "Save As");
        EXPECT_EQ(SaveAsEnv::child<QLineEdit>(form, "ToFile")->text(), out);
        EXPECT_EQ(SaveAsEnv::child<QLineEdit>(form, "TemplatePath")->text(), t.env.dir.path() + "/data/quorvane.htm");
        EXPECT_TRUE(SaveAsEnv::child<QRadioButton>(form, "PrintType0")->isChecked());
        EXPECT_TRUE(SaveAsEnv::child<QRadioButton>(form, "Range0")->isChecked());
        SaveAsEnv::click(form, "OK_Button");
    });
    item->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(t.env.ui.Messages.empty()) << t.env.ui.Messages[0].Prompt.toStdString();
    const QString page = QString::fromUtf8(qvtest::readFile(out));
    EXPECT_TRUE(page.contains("<title>"));
    EXPECT_TRUE(page.contains("Written by Quorvane on " + QDate::currentDate().toString("MM-dd-yyyy") + "."));
    EXPECT_TRUE(page.contains("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>")) << page.toStdString();
    EXPECT_TRUE(page.contains("<td>Fire &amp; Ice</td>"));
    EXPECT_TRUE(page.contains("<td>Say \"hi\"&gt;</td>"));
    EXPECT_FALSE(page.contains("<script"));
    EXPECT_TRUE(page.endsWith("\r\n"));
    EXPECT_EQ(QDir(t.env.dir.path()).entryList({"*.tmp"}, QDir::Files).size(), 0);
}

// The type buttons change the extension; plain text writes the visible
// columns with a caption line; an existing file is replaced only after Yes.
TEST(PrintHTMLWindow, PlainTextAndAnExistingFile)
{
    SaveAsEnv t;
    PrintHTML form(t.env.st, PaneOfGrid(*t.w->main, 1), t.w->main.get());
    form.show();
    QApplication::processEvents();
    auto* toFile = SaveAsEnv::child<QLineEdit>(&form, "ToFile");
    SaveAsEnv::click(&form, "PrintType1");
    EXPECT_TRUE(toFile->text().endsWith("/cardlist.txt"));
    SaveAsEnv::click(&form, "PrintType2");
    EXPECT_TRUE(toFile->text().endsWith("/cardlist.mdb"));
    SaveAsEnv::click(&form, "PrintType1");
    const QString out = toFile->text();
    qvtest::writeFile(out, "keep me");

    t.env.ui.MessageAnswers.push_back(msgresult::No);
    SaveAsEnv::click(&form, "OK_Button");
    ASSERT_EQ(t.env.ui.Messages.size(), 1u);
    EXPECT_EQ(t.env.ui.Messages[0].Prompt, out + " already exists.\rDo you want to replace it?");
    EXPECT_EQ(qvtest::readFile(out), QByteArray("keep me"));
    EXPECT_TRUE(form.isVisible());

    t.env.ui.MessageAnswers.push_back(msgresult::Yes);
    SaveAsEnv::click(&form, "OK_Button");
    EXPECT_FALSE(form.isVisible());
    const QStringList lines = QString::fromUtf8(qvtest::readFile(out)).split("\r\n");
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains("Name\t")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("<script>alert(1)</script>\t"));
}

// The database form: the selected rows in selection order into a new deck
// with one empty Info row; the window opens on the selection when two or
// more rows are selected. A language grid cannot be saved as a database.
TEST(PrintHTMLWindow, SelectedRowsIntoANewDatabase)
{
    SaveAsEnv t;
    DataGrid* grid = t.w->grid(1);
    grid->SelBookmarkAdd(grid->RowBookmark(2));
    grid->SelBookmarkAdd(grid->RowBookmark(0));
    PrintHTML form(t.env.st, PaneOfGrid(*t.w->main, 1), t.w->main.get());
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(SaveAsEnv::child<QRadioButton>(&form, "Range1")->isChecked());
    SaveAsEnv::click(&form, "PrintType2");
    const QString out = SaveAsEnv::child<QLineEdit>(&form, "ToFile")->text();
    SaveAsEnv::click(&form, "OK_Button");
    EXPECT_TRUE(t.env.ui.Messages.empty()) << t.env.ui.Messages[0].Prompt.toStdString();
    EXPECT_EQ(CardFileKindOf(out).Kind, DatabaseKind::Deck);
    EXPECT_EQ(mwtest::stored(out, "SELECT Count(*) FROM Cards"), 2);
    EXPECT_EQ(mwtest::stored(out, "SELECT Name FROM Cards ORDER BY ROWID").toString(), "Say \"hi\">");
    EXPECT_EQ(mwtest::stored(out, "SELECT Count(*) FROM Info WHERE Title = ''"), 1);
    // The grid shows the last row copied.
    EXPECT_EQ(grid->CurrentBookmark(), grid->RowBookmark(0));

    const QString language = t.env.file("language.mdb");
    CreateLanguageDB(language);
    t.w->load(1, language);
    PrintHTML again(t.env.st, PaneOfGrid(*t.w->main, 1), t.w->main.get());
    SaveAsEnv::click(&again, "PrintType2");
    SaveAsEnv::child<QLineEdit>(&again, "ToFile")->setText(t.env.file("lang.mdb"));
    SaveAsEnv::click(&again, "OK_Button");
    ASSERT_EQ(t.env.ui.Messages.size(), 1u);
    EXPECT_EQ(t.env.ui.Messages[0].Prompt, "Cannot create target database");
    EXPECT_FALSE(QFile::exists(t.env.file("lang.mdb")));
}

// A deck another program wrote, with a column of its own after Name, saved
// as a new database from its grid: each value lands in the field of its name.
TEST(PrintHTMLWindow, ANewDatabaseTakesTheFieldsByName)
{
    SaveAsEnv t;
    const QString other = t.env.file("other.mdb");
    qvtest::Plant(other,
                  "CREATE TABLE Cards (Qty SMALLINT, Name TEXT(40), Added TEXT(20), Color TEXT(3), Cost TEXT(8), "
                  "Type TEXT(50), \"P/T\" TEXT(8), Sideboard SMALLINT, Note TEXT(60), Rarity TEXT(2), Edition TEXT(10), "
                  "Value CURRENCY, Text MEMO, Tourney TEXT(25), Misc TEXT(40), LangName TEXT(40), Lang TEXT(3), "
                  "Mana SMALLINT, PrintFormat TEXT(8));"
                  "CREATE TABLE Info (Title TEXT(80), Comments MEMO, DBLastUpdated DATETIME);"
                  "INSERT INTO Cards (Qty, Name, Added, Color, Sideboard, Edition, Value, Mana, PrintFormat) "
                  "VALUES (4, 'Shock', '2024-01-02', 'R', 1, 'TP', 0.25, 1, 'NF');");
    t.w->load(1, other);
    ASSERT_EQ(SlotOfGrid(t.env.st, 1).Path(), other);
    t.env.ui.Messages.clear();
    PrintHTML form(t.env.st, PaneOfGrid(*t.w->main, 1), t.w->main.get());
    form.show();
    QApplication::processEvents();
    SaveAsEnv::click(&form, "PrintType2");
    const QString out = SaveAsEnv::child<QLineEdit>(&form, "ToFile")->text();
    SaveAsEnv::click(&form, "OK_Button");
    EXPECT_TRUE(t.env.ui.Messages.empty()) << t.env.ui.Messages[0].Prompt.toStdString();
    EXPECT_EQ(mwtest::stored(out, "SELECT Qty || '|' || Name || '|' || Color || '|' || Sideboard || '|' || Edition || "
                                  "'|' || Value || '|' || Mana || '|' || PrintFormat FROM Cards")
                  .toString(),
              "4|Shock|R|1|TP|0.25|1|NF");
}

// The date goes where the template asks for it, never into a card's own
// text: a card named with the date's token keeps its name on the page.
TEST(PrintHTMLWindow, TheDateGoesIntoTheTemplateOnly)
{
    SaveAsEnv t;
    const QString deck = mwtest::makeDeck(t.env.st, t.env.file("dated.mdb"),
                                          {{"__DATE__ Rush", "TE", 4}, {"Shock of __DATE__", "TE", 2}});
    t.w->load(1, deck);
    PrintHTML form(t.env.st, PaneOfGrid(*t.w->main, 1), t.w->main.get());
    form.show();
    QApplication::processEvents();
    const QString out = SaveAsEnv::child<QLineEdit>(&form, "ToFile")->text();
    SaveAsEnv::click(&form, "OK_Button");
    EXPECT_TRUE(t.env.ui.Messages.empty()) << t.env.ui.Messages[0].Prompt.toStdString();
    const QString page = QString::fromUtf8(qvtest::readFile(out));
    const QString today = QDate::currentDate().toString("MM-dd-yyyy");
    EXPECT_TRUE(page.contains("Written by Quorvane on " + today + ".")) << page.toStdString();
    EXPECT_TRUE(page.contains("<td>__DATE__ Rush</td>")) << page.toStdString();
    EXPECT_TRUE(page.contains("<td>Shock of __DATE__</td>"));
    EXPECT_FALSE(page.contains(today + " Rush"));
    EXPECT_EQ(QDir(t.env.dir.path()).entryList({"*.tmp"}, QDir::Files).size(), 0);
}
