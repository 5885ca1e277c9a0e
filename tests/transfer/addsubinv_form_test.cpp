/*
 * Drives the transfer commands through the main window's menu and checks what the user is told
 * against what the database files hold afterwards. A test builds its deck, inventory or master
 * files, queues the answers to the file choosers and message boxes, arms the action for the modal
 * window, and then triggers the menu item. Queueing and arming must come first, as the trigger
 * returns only when the command is over. Results are then read from the recorded messages, the
 * captured window texts and SQL on the files.
 */
#include "app/program_kit.h"
#include "db/master_list.h"
#include "db/grid_slot.h"
#include "support/told_files.h"
#include "transfer/ui/addsubinv_form.h"
#include "transfer/ui/transfer_wiring.h"

#include "db/database_kind.h"
#include "mainwin/mainwin_fixture.h"
#include "mainwin/ui/fields_form.h"
#include "support/modal_answer.h"

#include <QAction>
#include <QCheckBox>
#include <QScopeGuard>
#include <QClipboard>
#include <QDesktopServices>
#include <QUrl>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <deque>
#include <memory>

using namespace mwtest;

namespace {

struct Card {
    const char* Name;
    const char* Edition;
    QVariant Qty;
};

// Every row gets the same rarity and the print format NF, so the cards differ only by name,
// edition and quantity; the "Non-Foil" in the expected texts rests on this.
QString cardFile(AppState& st, const QString& path, DatabaseKind kind, const std::vector<Card>& cards)
{
    qvtest::CardFileBuilder b(path);
    b.Create([&](const QString& p) {
        if (kind == DatabaseKind::Deck)
            CreateDeckDB(p, NoQuestions());
        else
            CreateInventoryDB(p);
    });
    for (const Card& c : cards)
        b.Row({{"Name", c.Name}, {"Edition", c.Edition}, {"Qty", c.Qty}, {"Rarity", "C"}, {"PrintFormat", "NF"}});
    return b.Build();
}

// A window without the list gives an empty result, the same as an empty list, so a test that
// expects no lines has to prove in another way that the window came up.
QStringList listLines(QWidget* w)
{
    QStringList out;
    auto* list = w->findChild<QListWidget*>("lstresults");
    for (int i = 0; list && i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The press goes through Qt's event delivery to the middle of the widget, so a disabled button
// does not react, unlike with a direct call of its handler.
void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

// Runs `act` on the modal results window once it is up.
void whenResultsShow(std::function<void(QWidget*)> act)
{
    // Must be armed before the menu item is triggered: the zero timer fires only once events are
    // processed, which is then inside the modal window's own loop. The action is copied into the
    // timer, but what it captured by reference has to live until the trigger returns. A failed
    // assertion leaves only this inner function, so the action is then not run.
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->objectName(), "addsubinvfrm");
        act(w);
    });
}

// The messages shown so far.
QStringList promptsOf(const ScriptedUiServices& ui)
{
    // Holds every prompt since Messages was last cleared, in order; a test that compares the whole
    // list clears it before a further run.
    QStringList p;
    for (const auto& msg : ui.Messages)
        p << msg.Prompt;
    return p;
}

// The real deck list tests/data/deck_lists/ghitu_burn.dec imported from the
// menu as the deck "ghitu burn.mdb" of the program's folder.
QString importGhituBurn(qvtest::TestProgram& program)
{
    const QString deck = program.file("ghitu burn.mdb");
    program.ui().OpenFileAnswers = {qvtest::fixture("deck_lists/ghitu_burn.dec")};
    program.ui().SaveFileAnswers = {deck};
    program.window().MenuItem("mnuImportAppr")->trigger();
    return deck;
}

} // namespace

// The deck has 2 Shock under TP and the inventory 1 under TE, yet only Lightning Bolt is expected
// as missing: the two codes have to match. Shock then goes from 1 to 1 + 2 = 3, one row raised,
// and the 3 Lightning Bolts make one new row, which gives 5 of 5 cards.
TEST(TransferWindow, DeckIntoInventoryFromTheMenu)
{
    Env env;
    Window w(env);
    ConnectTransferCommands(*w.main);
    ASSERT_TRUE(w.main->MenuItem("mnudeck2inv")->isEnabled());
    ASSERT_TRUE(w.main->MenuItem("mnuinv2deck")->isEnabled());

    // Value 1.5 is given only here, so finding it in the inventory's new row shows that the row
    // was filled from the master list.
    const QString master = qvtest::CardFileBuilder(env.file("master.mdb"))
                               .Create([&](const QString& p) { CreateMasterDB(p); })
                               .Row({{"Name", "Lightning Bolt"}, {"Edition", "4E"}, {"Rarity", "C"},
                                     {"PrintFormat", "NF"}, {"Value", 1.5}})
                               .Build();
    OpenMasterTold(env.st, master);
    const QString deck = cardFile(env.st, env.file("deck.mdb"), DatabaseKind::Deck, {{"Shock", "TP", 2}, {"Lightning Bolt", "4E", 3}});
    const QString inv = cardFile(env.st, env.file("inv.mdb"), DatabaseKind::Inventory, {{"Shock", "TE", 1}});
    w.load(1, inv); // shown in the top grid while the transfer runs

    env.ui.OpenFileAnswers = {deck, inv};
    env.ui.MessageAnswers = {msgresult::Yes}; // add the missing cards
    QString status, caption, dname;
    QStringList found;
    whenResultsShow([&](QWidget* f) {
        found = listLines(f);
        status = f->findChild<QLabel*>("lblstatus")->text();
        dname = f->findChild<QLabel*>("lbldname")->text();
        auto* finish = f->findChild<QPushButton*>("cmdFinish");
        caption = finish->text();
        click(finish);
    });
    w.main->MenuItem("mnudeck2inv")->trigger();

    EXPECT_EQ(env.ui.LastOpenRequest.Title, "Choose an Inventory to use");
    EXPECT_EQ(found, QStringList({"Non-Foil Lightning Bolt from 4E not found in Inventory ."}));
    EXPECT_EQ(status, "Possible missing cards. See results below.");
    EXPECT_EQ(caption, "&Finish Import");
    EXPECT_EQ(dname, deck);
    const std::vector<QString> asked = env.prompts();
    // Only the last two prompts are compared, so whatever was told before them does not matter;
    // the size check keeps the index below from wrapping round.
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[asked.size() - 2], "Some cards in this deck are not in your Inventory. Add them?");
    EXPECT_EQ(asked.back(), "Import Complete\r5 of 5 cards were added to your Inventory: 1 row raised, 1 row added.");
    EXPECT_EQ(stored(inv, "SELECT Qty FROM Cards WHERE Name = 'Shock'").toInt(), 3);
    EXPECT_EQ(stored(inv, "SELECT Qty FROM Cards WHERE Name = 'Lightning Bolt'").toInt(), 3);
    EXPECT_DOUBLE_EQ(stored(inv, "SELECT Value FROM Cards WHERE Name = 'Lightning Bolt'").toDouble(), 1.5);
    // The inventory is back in its grid.
    EXPECT_EQ(SlotOfGrid(env.st, 1).Path(), inv);
    EXPECT_EQ(w.grid(1)->Rows(), 2);
}

// The deck asks for 2 + 3 + 1 + 4 = 10 cards. The inventory can give 1 Shock, 1 Bolt and 4 Island,
// which is 6; it lacks 1 Shock, 2 Bolt and the Forest, the 4 not transferred. The same pair of
// files is used twice, so the first answer of No must leave all 6 copies in place for the second
// run.
TEST(TransferWindow, DeckFromInventoryCopiesListAndAsksBeforeFinishing)
{
    Env env;
    Window w(env);
    ConnectTransferCommands(*w.main);
    const QString deck = cardFile(env.st, env.file("deck.mdb"), DatabaseKind::Deck,
                                  {{"Shock", "TE", 2}, {"Bolt", "4E", 3}, {"Forest", "4E", 1}, {"Island", "4E", 4}});
    const QString inv = cardFile(env.st, env.file("inv.mdb"), DatabaseKind::Inventory,
                                 {{"Shock", "TE", 1}, {"Bolt", "4E", 1}, {"Island", "4E", 4}});

    // Esc copies the list; No to Finish leaves the inventory alone.
    env.ui.OpenFileAnswers = {deck, inv};
    env.ui.MessageAnswers = {msgresult::No};
    whenResultsShow([&](QWidget* f) {
        EXPECT_EQ(f->findChild<QPushButton*>("cmdFinish")->text(), "&Finish Export");
        QTest::keyClick(f, Qt::Key_Escape);
        EXPECT_TRUE(f->isVisible());
        click(f->findChild<QPushButton*>("cmdFinish"));
    });
    w.main->MenuItem("mnuinv2deck")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Inventory short  1 Non-Foil Shock(s) from TE.\r"
                                                 "Inventory short  2 Non-Foil Bolt(s) from 4E.\r"
                                                 "Missing 1 Non-Foil Forest(s) from 4E.\r");
    const std::vector<QString> p = env.prompts();
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[p.size() - 2], "Results successfully copied to the Clipboard.");
    EXPECT_EQ(p.back(), "Some cards are missing in your Inventory! Finish Export?");
    EXPECT_EQ(stored(inv, "SELECT Sum(Qty) FROM Cards").toInt(), 6);

    // Yes: the pass runs, then the log is offered (No: not shown).
    env.ui.OpenFileAnswers = {deck, inv};
    env.ui.MessageAnswers = {msgresult::Yes, msgresult::No};
    QStringList after;
    whenResultsShow([&](QWidget* f) {
        auto* form = static_cast<addsubinvfrm*>(f);
        click(f->findChild<QPushButton*>("cmdFinish"));
        // Read after the click has run the whole pass, so these are the lines of the finished
        // export, which stand in place of the "Inventory short" lines of the analysis.
        after = form->Lines();
    });
    w.main->MenuItem("mnuinv2deck")->trigger();
    EXPECT_EQ(env.prompts().back(), "Export Complete\r6 of 10 cards were taken from your Inventory.\r"
                                    "4 cards were not transferred:\r4 missing or short in your Inventory\r"
                                    "Do you want to save/print the error log?");
    EXPECT_EQ(after, QStringList({"Deck is missing  1 Non-Foil Shock(s) from TE.",
                                  "Deck is missing  2 Non-Foil Bolt(s) from 4E.",
                                  "Deck is missing 1 Non-Foil Forest(s) from 4E."}));
    // A row whose copies are all taken stays in the file with a null Qty: Shock, Bolt and Island
    // are each emptied, so three rows.
    EXPECT_EQ(stored(inv, "SELECT Count(*) FROM Cards WHERE Qty IS NULL").toInt(), 3);

    // A deck without problems: no question, Copy disabled; what was done is told.
    const QString small = cardFile(env.st, env.file("small.mdb"), DatabaseKind::Deck, {{"Island", "4E", 1}});
    const QString inv2 = cardFile(env.st, env.file("inv2.mdb"), DatabaseKind::Inventory, {{"Island", "4E", 4}});
    const size_t before = env.prompts().size();
    env.ui.OpenFileAnswers = {small, inv2};
    bool copyEnabled = true;
    QString status;
    whenResultsShow([&](QWidget* f) {
        copyEnabled = f->findChild<QPushButton*>("cmdcopy")->isEnabled();
        status = f->findChild<QLabel*>("lblstatus")->text();
        QTest::keyClick(f, Qt::Key_Escape); // does nothing while Copy is disabled
        EXPECT_TRUE(f->isVisible());
        click(f->findChild<QPushButton*>("cmdFinish"));
    });
    w.main->MenuItem("mnuinv2deck")->trigger();
    EXPECT_FALSE(copyEnabled);
    EXPECT_EQ(status, "Preliminary Export Analysis...SUCCESSFUL!");
    ASSERT_EQ(env.prompts().size(), before + 1);
    EXPECT_EQ(env.prompts().back(), "Export Complete\r1 of 1 card was taken from your Inventory.");
    EXPECT_EQ(stored(inv2, "SELECT Qty FROM Cards").toInt(), 3);
}

// One master list serves as source and target: its Artist field is written to a text file, then an
// edited text is read into its Misc field. The list is shown in the top grid from the start, so
// each command must also give it back to that grid.
TEST(TransferWindow, FieldToTextAndBackFromTheMenu)
{
    Env env;
    Window w(env);
    ConnectTransferCommands(*w.main);
    const QString master = qvtest::CardFileBuilder(env.file("master.mdb"))
                               .Create([&](const QString& p) { CreateMasterDB(p); })
                               .Defaults({{"Rarity", "C"}, {"PrintFormat", "NF"}})
                               .Row({{"Name", "Serra Angel"}, {"Edition", "4E"}, {"Artist", "Painter, \"Q\""}})
                               .Row({{"Name", "Shock"}, {"Edition", "TE"}, {"Artist", "Other"}})
                               .Build();
    w.load(1, master);
    // The chooser: tick the field of that caption and press OK.
    auto pickField = [](const QString& caption) {
        return std::make_unique<qvtest::ModalAnswer<FieldsForm>>([caption](FieldsForm& form) {
            EXPECT_GT(form.ChooserCount(), 0);
            for (int i = 0; i < form.ChooserCount(); ++i)
                if (form.Check(i)->text().trimmed() == caption) {
                    form.Check(i)->setChecked(true);
                    // setChecked emits no clicked signal, so the form's click handler is called by
                    // hand.
                    form.Check_Click(i);
                }
            form.OKBtn_Click();
        });
    };

    // Export: ".txt" is added to a name without an extension.
    env.ui.OpenFileAnswers = {master};
    env.ui.SaveFileAnswers = {env.file("artists")};
    const auto artistAnswer = pickField("Artist");
    w.main->MenuItem("mnuexportfield")->trigger();
    ASSERT_FALSE(env.prompts().empty());
    EXPECT_EQ(env.prompts().back(), "Export complete\r2 records were written");
    EXPECT_EQ(env.ui.LastSaveRequest.FileName, "master");
    const QString text = env.file("artists.txt");
    // Inside a quoted text a comma is written as ~ and a double quote as a backtick, so that
    // neither breaks the record apart: Painter, "Q" becomes Painter~ `Q`. The edition stands
    // without quotes, and two empty lines end the file.
    EXPECT_EQ(qvtest::readFile(text), "\"Serra Angel\",4E,\"Painter~ `Q`\"\r\n\"Shock\",TE,\"Other\"\r\n\r\n\r\n");
    EXPECT_EQ(SlotOfGrid(env.st, 1).Path(), master); // shown again where it was

    // Import into the Note-less master's Misc field from an edited file.
    qvtest::writeFile(text, "\"Shock\",TE,\"Burn~ 2\"\r\n\"Nothing\",,\"x\"");
    env.ui.OpenFileAnswers = {text, master};
    env.ui.MessageAnswers = {msgresult::No};
    const auto miscAnswer = pickField("Misc");
    w.main->MenuItem("mnuimportfield")->trigger();
    // The text's second record names no card of the list, so 1 card is updated and the error file
    // is offered, which the No declines. The import turns ~ back into a comma: "Burn~ 2" is stored
    // as "Burn, 2".
    EXPECT_EQ(env.prompts().back(), "Update Complete\r1 cards were updated\r\n\r\nDo you want to view the error file?");
    EXPECT_EQ(stored(master, "SELECT Misc FROM Cards WHERE Name = 'Shock'").toString(), "Burn, 2");
    EXPECT_EQ(SlotOfGrid(env.st, 1).Path(), master);
    EXPECT_FALSE(SlotOfGrid(env.st, 1).LastUpdated().isNull());
}

namespace {

// Stands in for the desktop's editor: records the files it is asked to open.
class EditorStandIn : public QObject {
    Q_OBJECT
public:
    QStringList Opened;
public slots:
    // setUrlHandler has this slot called by its name through the meta-object, so the class needs
    // Q_OBJECT, the name has to match the one given there, and the moc file is included at the end
    // of this source.
    void open(const QUrl& url) { Opened << url.toLocalFile(); }
};

} // namespace

TEST(TransferWindow, YesOpensTheLogInTheDesktopsEditor)
{
    Env env;
    Window w(env);
    ConnectTransferCommands(*w.main);
    const QString deck = cardFile(env.st, env.file("deck.mdb"), DatabaseKind::Deck, {{"Shock", "TE", 2}});
    const QString inv = cardFile(env.st, env.file("inv.mdb"), DatabaseKind::Inventory, {{"Shock", "TE", 1}});
    EditorStandIn editor;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &editor, "open");
    auto undo = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    env.ui.OpenFileAnswers = {deck, inv};
    env.ui.MessageAnswers = {msgresult::Yes, msgresult::Yes};
    whenResultsShow([](QWidget* f) { click(f->findChild<QPushButton*>("cmdFinish")); });
    w.main->MenuItem("mnuinv2deck")->trigger();
    EXPECT_EQ(editor.Opened, QStringList({env.st.AppDir + "exd2in.txt"}));
    EXPECT_TRUE(QString::fromUtf8(qvtest::readFile(env.st.AppDir + "exd2in.txt"))
                    .endsWith("Deck is missing  1 Non-Foil Shock(s) from TE.\r\n"));
}


// A real deck list (tests/data/deck_lists/ghitu_burn.dec: 4 Lightning Bolt
// and 19 Mountain, no edition codes) imported as a deck from the menu against
// the shipped master list, whose basic lands are "Mountain (1)" ..., then put
// into an empty inventory with Deck into Inventory: all 23 cards arrive, the
// lands as the printing the import took, and a second transfer finds them
// there; each time the closing message says what was done.
TEST(TransferWindow, ADeckListsBasicLandsComeIntoTheInventory)
{
    qvtest::TestProgram program;
    ScriptedUiServices& ui = program.ui();
    Main& m = program.window();
    const auto prompts = [&ui] { return promptsOf(ui); };
    const QString deck = importGhituBurn(program);
    // The import counts rows, not copies: 4 Lightning Bolt and 19 Mountain are 2 cards here, while
    // the transfer below counts all 23.
    ASSERT_EQ(prompts(), QStringList{"Import complete\r2 cards were added"});
    ASSERT_EQ(stored(deck, "SELECT Qty FROM Cards WHERE Name = 'Mountain'").toInt(), 19);

    // Into an empty inventory; the missing cards are added from the master list.
    const auto intoInventory = [&](const QString& inv, std::deque<int> answers) {
        // EXPECT rather than ASSERT, as a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(CreateInventoryDB(inv).Done());
        ui.Messages.clear();
        ui.OpenFileAnswers = {deck, inv};
        ui.MessageAnswers = std::move(answers);
        QStringList found;
        whenResultsShow([&](QWidget* f) {
            found = listLines(f);
            click(f->findChild<QPushButton*>("cmdFinish"));
        });
        m.MenuItem("mnudeck2inv")->trigger();
        return found;
    };
    const QString inv = program.file("binder.mdb");
    EXPECT_EQ(intoInventory(inv, {msgresult::Yes}),
              QStringList({"Non-Foil Lightning Bolt from 4E not found in Inventory .",
                           "Non-Foil Mountain from 4E not found in Inventory ."}));
    EXPECT_EQ(prompts(), QStringList({"Some cards in this deck are not in your Inventory. Add them?",
                                      "Import Complete\r23 of 23 cards were added to your Inventory: 0 rows raised, "
                                      "2 rows added."}));
    EXPECT_EQ(stored(inv, "SELECT Sum(Qty) FROM Cards").toInt(), 23);
    // The deck's row is plain "Mountain" and the inventory's is "Mountain (1)", so the second
    // transfer has to match the two names.
    EXPECT_EQ(stored(inv, "SELECT Qty FROM Cards WHERE Name = 'Mountain (1)' AND Edition = '4E'").toInt(), 19);
    EXPECT_EQ(stored(inv, "SELECT Qty FROM Cards WHERE Name = 'Lightning Bolt' AND Edition = '4E'").toInt(), 4);

    // Deck into Inventory again: the deck's lands find the inventory's
    // printing; nothing is listed, and what was done is still told.
    ui.Messages.clear();
    ui.OpenFileAnswers = {deck, inv};
    // Starts with a line the window does not show, so that an empty list afterwards proves the
    // window came up and was read.
    QStringList again{"not shown"};
    whenResultsShow([&](QWidget* f) {
        again = listLines(f);
        click(f->findChild<QPushButton*>("cmdFinish"));
    });
    m.MenuItem("mnudeck2inv")->trigger();
    EXPECT_EQ(again, QStringList());
    EXPECT_EQ(prompts(), QStringList({"Import Complete\r23 of 23 cards were added to your Inventory: 2 rows raised, "
                                      "0 rows added."}));
    EXPECT_EQ(stored(inv, "SELECT Count(*) FROM Cards").toInt(), 2);
    // 19 + 19 copies in the same row; a failed match would have left this at 19.
    EXPECT_EQ(stored(inv, "SELECT Qty FROM Cards WHERE Name = 'Mountain (1)' AND Edition = '4E'").toInt(), 38);
}

// Deck into Inventory of a 25-card deck (the real list's 23 cards and two
// foil Lightning Bolts) into a binder that holds one foil Lightning Bolt,
// answering No and then Yes to adding the missing cards: the closing
// message counts what the file gained, and the log lists under its title
// the cards added, then the cards not added.
TEST(TransferWindow, DeckIntoInventoryTellsWhatWasAndWasNotTransferredWhateverTheAnswer)
{
    qvtest::TestProgram program;
    ScriptedUiServices& ui = program.ui();
    Main& m = program.window();
    const auto prompts = [&ui] { return promptsOf(ui); };
    const QString deck = importGhituBurn(program);
    // Without Create the builder adds to the deck just imported; the print format F keeps this row
    // apart from the 4 non-foil copies, and 4 + 19 + 2 gives 25.
    qvtest::CardFileBuilder(deck)
        .Row({{"Qty", 2}, {"Name", "Lightning Bolt"}, {"Edition", "4E"}, {"Rarity", "C"}, {"PrintFormat", "F"}})
        .Build();
    ASSERT_EQ(stored(deck, "SELECT Sum(Qty) FROM Cards").toInt(), 25);

    // Each binder starts with one foil Lightning Bolt, so the deck's 2 foils are added under
    // either answer. No leaves out 4 + 19 = 23 cards, gains 2 and keeps the one row; Yes gains all
    // 25 and ends with 1 + 2 = 3 rows.
    const struct Case {
        const char* What;
        // Yes leaves nothing untransferred, so no log is offered and one answer is enough.
        std::deque<int> Answers; // add the missing cards?, show the log?
        int Gained;              // copies the inventory gains, counted in the file
        int Rows;                // its rows afterwards
        QString Told;
        QStringList Logged;      // the log after its five header lines
    } cases[] = {
        {"No", {msgresult::No, msgresult::No}, 2, 1,
         "Import Complete\r2 of 25 cards were added to your Inventory: 1 row raised, 0 rows added.\r"
         "23 cards were not transferred:\r23 not in your Inventory (you answered No to adding them)\r"
         "Do you want to save/print the error log?",
         {"Added 2 Foil Lightning Bolt(s) from 4E.", "", "Cards that were not added to your Inventory:", "",
          "Not added, as you answered No: 4 Non-Foil Lightning Bolt(s) from 4E.",
          "Not added, as you answered No: 19 Non-Foil Mountain(s) from 4E."}},
        {"Yes", {msgresult::Yes}, 25, 3,
         "Import Complete\r25 of 25 cards were added to your Inventory: 1 row raised, 2 rows added.",
         {"Added 4 Non-Foil Lightning Bolt(s) from 4E. (a new row)",
          "Added 19 Non-Foil Mountain(s) from 4E. (a new row)", "Added 2 Foil Lightning Bolt(s) from 4E."}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case gets a binder file of its own, so the gain of the first does not count in the
        // second.
        const QString inv = qvtest::CardFileBuilder(program.file(QStringLiteral("binder %1.mdb").arg(++n)))
                                .Create([](const QString& p) { CreateInventoryDB(p); })
                                .Row({{"Qty", 1}, {"Name", "Lightning Bolt"}, {"Edition", "4E"}, {"Rarity", "C"},
                                      {"PrintFormat", "F"}})
                                .Build();
        const int before = stored(inv, "SELECT Sum(Qty) FROM Cards").toInt();
        ui.Messages.clear();
        ui.OpenFileAnswers = {deck, inv};
        ui.MessageAnswers = c.Answers;
        QStringList found;
        whenResultsShow([&](QWidget* f) {
            found = listLines(f);
            click(f->findChild<QPushButton*>("cmdFinish"));
        });
        m.MenuItem("mnudeck2inv")->trigger();
        EXPECT_EQ(found.size(), 2) << found.join('\n').toStdString();
        const QStringList told = prompts();
        ASSERT_EQ(told.size(), 2) << told.join("\n---\n").toStdString();
        EXPECT_EQ(told[0], "Some cards in this deck are not in your Inventory. Add them?");
        EXPECT_EQ(told[1], c.Told) << told[1].toStdString();
        EXPECT_EQ(stored(inv, "SELECT Sum(Qty) FROM Cards").toInt() - before, c.Gained);
        EXPECT_EQ(stored(inv, "SELECT Count(*) FROM Cards").toInt(), c.Rows);
        // The log is written whether or not it is shown. Both cases read the same file name, so
        // the exact comparison in the second also needs the first log to have been replaced.
        QStringList log = QString::fromUtf8(qvtest::readFile(program.state().AppDir + "imd2in.txt")).split("\r\n");
        ASSERT_GE(log.size(), 5);
        EXPECT_EQ(log[2], "Log of Cards that were added to your Inventory:");
        log = log.mid(5);
        // The last line ends with a line break too, so split leaves an empty string behind it,
        // which is not a log line.
        if (!log.isEmpty() && log.last().isEmpty())
            log.removeLast();
        EXPECT_EQ(log, c.Logged) << log.join('\n').toStdString();
    }
}

#include "addsubinv_form_test.moc"
