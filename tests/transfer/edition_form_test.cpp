/*
 * Drives the edition chooser window, first on its own and then through the main window's transfer
 * menu commands. Tests on the form read its Answer after OK or Escape. Menu tests queue the file
 * dialog answers in the fake user interface, arm a timer that operates the modal chooser, trigger
 * the command, and then check messages, stored rows and the path in the active grid. Edition and
 * language definitions live in the shared AppState and are filled in before a chooser opens.
 */
#include "db/grid_slot.h"
#include "db/master_list.h"
#include "support/told_files.h"
#include "transfer/ui/edition_form.h"
#include "transfer/ui/transfer_wiring.h"

#include "mainwin/mainwin_fixture.h"

#include <QAction>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

// Gives each edition a different profile for the quick choices: the In Print button ticks MR
// (InPrint -1), the Type 2 button ticks 4E (Flags 3), and LG is left for ticking by hand. List
// rows follow this order, so item 0 is 4E, item 1 LG and item 2 MR.
void setEditions(AppState& st)
{
    st.EditionDefs[0] = EditionInfo{};
    st.EditionDefs[0].Name = "Fourth Edition";
    st.EditionDefs[0].Abbr = "4E";
    st.EditionDefs[0].Flags = 3;
    st.EditionDefs[1] = EditionInfo{};
    st.EditionDefs[1].Name = "Legends";
    st.EditionDefs[1].Abbr = "LG";
    st.EditionDefs[1].InPrint = 0;
    st.EditionDefs[2] = EditionInfo{};
    st.EditionDefs[2].Name = "Mirage";
    st.EditionDefs[2].Abbr = "MR";
    st.EditionDefs[2].InPrint = -1;
    st.EditionCount = 3;
    st.LanguageDefs[0] = LanguageInfo{"English", "EN", 0};
    st.LanguageDefs[1] = LanguageInfo{"German", "GE", -1};
    st.LanguageCount = 2;
}

template <class T> T* child(QWidget* w, const char* name)
{
    // A missing child is reported by name but still returned as null, since a fatal ASSERT cannot
    // be used in a function that returns a value.
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

// Runs `act` on the modal edition chooser once it is up.
void whenChooserShows(std::function<void(QWidget*)> act)
{
    // Must be armed before the menu command is triggered, because the modal chooser blocks that
    // call until it closes. The zero timer fires from the chooser's own event loop.
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->objectName(), "EditionForm");
        // The window may not be exposed yet: press its buttons directly.
        act(w);
    });
}

} // namespace

TEST(EditionForm, QuickChoicesAndOkGiveTheSelection)
{
    Env env;
    setEditions(env.st);
    EditionForm form(env.st, EditionChooserMode::ExportText, QString());
    form.show();
    EXPECT_EQ(child<QLabel>(&form, "Label1")->text(), "Choose which editions to export");
    // OptEdition3 is the starting choice, before any quick choice has been made.
    EXPECT_TRUE(child<QRadioButton>(&form, "OptEdition3")->isChecked());
    EXPECT_TRUE(child<QGroupBox>(&form, "LangFrame")->isHidden());
    auto* list = child<QListWidget>(&form, "EditionsList");
    ASSERT_EQ(list->count(), 3);

    click(child<QRadioButton>(&form, "OptEdition1")); // In Print
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    // A quick choice replaces the earlier ticks and does not add to them: MR, ticked by In Print,
    // is cleared when 4E is ticked.
    click(child<QRadioButton>(&form, "OptEdition2")); // Type 2
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);
    // A single tick by hand.
    list->item(1)->setCheckState(Qt::Checked);
    click(child<QPushButton>(&form, "OK_Button"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_TRUE(form.Answer());
    // The answer combines 4E from the quick choice with LG ticked by hand, in list order.
    EXPECT_EQ(*form.Answer(), "SELECT * FROM Cards WHERE [Edition] IN (\"4E\", \"LG\")");
}

TEST(EditionForm, NoEditionOrCancelIsNoAnswer)
{
    Env env;
    setEditions(env.st);
    EditionForm form(env.st, EditionChooserMode::ValueConv, QString());
    form.show();
    // OK with nothing ticked leaves Answer empty, so a caller must test it before using the SQL.
    click(child<QPushButton>(&form, "OK_Button"));
    EXPECT_FALSE(form.Answer());
    EditionForm again(env.st, EditionChooserMode::ValueConv, QString());
    again.show();
    // Ticks every edition first, so the missing answer below is due to Escape and not to an empty
    // selection.
    click(child<QRadioButton>(&again, "OptEdition0"));
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_FALSE(again.Answer());
}

TEST(EditionForm, PriceMergeIntoADeckPicksLanguages)
{
    Env env;
    setEditions(env.st);
    // The language frame shows here because the merge target is a deck; in the export test, with
    // no path, it stays hidden.
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {});
    EditionForm form(env.st, EditionChooserMode::MergeCloister, deck);
    form.show();
    EXPECT_FALSE(child<QGroupBox>(&form, "LangFrame")->isHidden());
    auto* langs = child<QListWidget>(&form, "LangList");
    ASSERT_EQ(langs->count(), 2);
    EXPECT_EQ(langs->item(1)->checkState(), Qt::Checked);
    auto* allLang = child<QPushButton>(&form, "AllLang");
    // The languages start ticked, so the first click clears them and the button then offers All.
    click(allLang);
    EXPECT_EQ(allLang->text(), "All");
    EXPECT_EQ(langs->item(0)->checkState(), Qt::Unchecked);
    click(child<QRadioButton>(&form, "OptEdition1"));
    click(child<QPushButton>(&form, "OK_Button"));
    ASSERT_TRUE(form.Answer());
    // Both languages are unticked, so the condition excludes EN and GE instead of listing
    // languages to keep; In Print contributes MR.
    EXPECT_EQ(*form.Answer(),
              "SELECT * FROM Cards WHERE [Edition] IN (\"MR\") AND [Lang] NOT IN (\"EN\", \"GE\")");
}

TEST(EditionForm, DatabaseMenuAddsEditionsToAnInventory)
{
    Env env;
    Window w(env);
    setEditions(env.st);
    env.st.Settings.DefaultLanguage = "English";
    const QString master = makeMaster(env.st, env.file("master.mdb"), 5);
    OpenMasterTold(env.st, master);
    ConnectTransferCommands(*w.main);
    for (const char* name : {"mnuImportAppr", "mnuExportWizAppr", "mnuexport", "mnuimport1", "mnuimport2",
                             "mnuimport3", "mnuimport4", "mnuAddEditions2Inv"})
        EXPECT_TRUE(w.main->MenuItem(name)->isEnabled()) << name;

    // The inventory starts empty, so the count of 5 after the command is exactly what was loaded
    // from the five-card master.
    const QString inv = makeInventory(env.st, env.file("inv.mdb"), {});
    env.ui.OpenFileAnswers = {inv};
    whenChooserShows([](QWidget* f) {
        child<QRadioButton>(f, "OptEdition0")->click();
        child<QPushButton>(f, "OK_Button")->click();
    });
    w.main->MenuItem("mnuAddEditions2Inv")->trigger();
    EXPECT_EQ(stored(inv, "SELECT Count(*) FROM Cards").toInt(), 5);
    EXPECT_EQ(env.st.Slots.ActiveGridSlot().Path(), inv);

    // File > Create Inventory offers the chooser for a new inventory.
    const QString inv2 = env.file("new inv.mdb");
    env.ui.SaveFileAnswers = {inv2};
    whenChooserShows([](QWidget* f) {
        f->findChild<QListWidget*>("EditionsList")->item(0)->setCheckState(Qt::Checked); // 4E: none in the master
        child<QPushButton>(f, "Cancel_Button")->click();
    });
    w.main->MenuItem("mnuCreateInv")->trigger();
    // Cancelling the chooser skips only the loading: the new inventory file is still created, with
    // no rows, and becomes the active grid's database.
    EXPECT_EQ(stored(inv2, "SELECT Count(*) FROM Cards").toInt(), 0);
    EXPECT_EQ(env.st.Slots.ActiveGridSlot().Path(), inv2);

    // A deck is refused.
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {});
    env.ui.OpenFileAnswers = {deck};
    // No chooser action is armed here, because the deck is refused before a chooser opens; one
    // that did open would have nothing to close it.
    w.main->MenuItem("mnuAddEditions2Inv")->trigger();
    EXPECT_EQ(env.prompts().back(), "This database is not an inventory database");
}

TEST(EditionForm, DatabaseMenuWritesAndLoadsATextFile)
{
    Env env;
    Window w(env);
    setEditions(env.st);
    ConnectTransferCommands(*w.main);
    const QString master = makeMaster(env.st, env.file("master.mdb"), 40);
    OpenMasterTold(env.st, master);

    // Database -> Text, every edition ticked.
    const QString text = env.file("master.txt");
    // The export source is the same file that is open in the master slot, so the command has to
    // leave that slot open again when it ends.
    env.ui.OpenFileAnswers = {master};
    env.ui.SaveFileAnswers = {text};
    whenChooserShows([](QWidget* f) {
        child<QRadioButton>(f, "OptEdition0")->click();
        child<QPushButton>(f, "OK_Button")->click();
    });
    w.main->MenuItem("mnuexport")->trigger();
    EXPECT_EQ(env.prompts().back(), "Conversion complete\r40 records were written");
    EXPECT_TRUE(env.st.Slots.Master().Table() != nullptr); // the master slot is open again

    // Text -> Master DB into a new file: shown in the active grid.
    const QString copy = env.file("copy.mdb");
    // Reads back the text file written above, so the 40 cards make a full round trip from database
    // to text to a new database.
    env.ui.OpenFileAnswers = {text};
    env.ui.SaveFileAnswers = {copy};
    w.main->MenuItem("mnuimport3")->trigger();
    EXPECT_EQ(env.prompts().back(), "Conversion complete\r40 cards were added");
    EXPECT_EQ(stored(copy, "SELECT Count(*) FROM Cards").toInt(), 40);
    EXPECT_EQ(env.st.Slots.ActiveGridSlot().Path(), copy);
}

// An export from a file that is no card database (a text file, or a
// database of another program) says so, and why; it never ends without a word.
TEST(EditionForm, ExportsFromAFileThatIsNoCardDatabaseSaySo)
{
    Env env;
    Window w(env);
    ConnectTransferCommands(*w.main);
    // The name ends in .mdb but the content is plain text, so the refusal has to come from reading
    // the file and not from its extension.
    const QString notes = env.file("notes.mdb");
    qvtest::writeFile(notes, "Shopping: 4 Shock, 2 Bolt\r\n");
    const QString other = env.file("other program.mdb");
    {
        // A genuine database that opens without error but has no Cards table, which takes the
        // second of the two causes checked below.
        DatabasePtr db = CreateDatabase(other);
        db->Execute("CREATE TABLE Notes (Line TEXT)");
        db->Close();
    }
    // Three export commands times two bad sources makes six cases. No chooser action is armed, so
    // each must be refused before asking for editions.
    for (const char* item : {"mnuexport", "mnuExportWizAppr", "mnuexportfield"}) {
        for (const QString& source : {notes, other}) {
            SCOPED_TRACE(std::string(item) + " from " + source.toStdString());
            const QString text = env.file("out.txt");
            // Messages from the previous case would otherwise remain and break the exact
            // comparison below.
            env.ui.Messages.clear();
            env.ui.OpenFileAnswers = {source};
            env.ui.SaveFileAnswers = {text};
            w.main->MenuItem(item)->trigger();
            // The cause depends on how far opening got: the text file fails as an unrecognized
            // format, the other database on its missing table.
            const QString cause = source == notes ? "Unrecognized database format '" + notes + "'."
                                                  : QStringLiteral("It has no \"Cards\" table, so it is not a card database.");
            // Compares the whole list, so exactly one message may appear: the source path with the
            // refusal, then the cause after a carriage return.
            ASSERT_EQ(env.prompts(), std::vector<QString>{source + " is not a card database or is damaged.\r" + cause});
            EXPECT_EQ(env.ui.Messages.back().Style, msgstyle::Exclamation);
            // A target name was supplied, yet a refused export must not leave even an empty file
            // there.
            EXPECT_FALSE(QFile::exists(text));
        }
    }
}
