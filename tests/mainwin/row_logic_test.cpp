#include "mainwin/menus_fixture.h"

#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "mainwin/card_language.h"
#include "mainwin/grid_rows.h"
#include "mainwin/notes.h"
#include "platform/text/vb_error.h"

#include <gtest/gtest.h>

using namespace mwtest;

namespace {

// A card file opened as the grids open it: its Cards rows as a dynaset,
// with the bookmark of each row in stored order.
struct OpenCards {
    DatabasePtr db;
    RecordsetPtr rs;
    std::vector<Bookmark> rows;

    explicit OpenCards(const QString& path) : db(OpenDatabase(path))
    {
        rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Cards"), RecordsetType::Dynaset);
        for (; !rs->Eof(); rs->MoveNext())
            rows.push_back(rs->GetBookmark());
    }
    ~OpenCards()
    {
        rs->Close();
        db->Close();
    }
    QVariant value(size_t row, const char* field)
    {
        rs->SetBookmark(rows[row]);
        return rs->Value(QString::fromLatin1(field));
    }
};

} // namespace

// A field store: validated, refused by the validator, or refused by the
// field. Nothing refused reaches the file, and no edit is left pending.
TEST(GridRows, StoreValidatesAndLeavesNoEditPending)
{
    Env env;
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Shock", "AB", 2, 0}, {"Bolt", "AB", 3, 0}});
    OpenCards cards(deck);
    GridSlot slot{1}; // the grid's store, as the grid's events write through it
    const struct {
        const char* what;
        QVariant value;
        bool validatorSaves;
        bool stored;
        bool thrown;
    } cases[] = {
        {"stored", 7, true, true, false},
        {"refused by the validator", 8, false, false, false},
        {"not a number", QStringLiteral("many"), true, false, true},
    };
    for (const auto& c : cases) {
        int asked = 0;
        const RowValidator validate = [&] {
            ++asked;
            return c.validatorSaves;
        };
        const QVariant before = stored(deck, "SELECT Qty FROM Cards WHERE Name = 'Bolt'");
        bool result = false;
        bool thrown = false;
        try {
            result = StoreRowField(slot, cards.rs, cards.rows[1], QStringLiteral("Qty"), c.value, validate);
        } catch (const VbError&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, c.thrown) << c.what;
        EXPECT_EQ(result, c.stored) << c.what;
        EXPECT_EQ(asked, c.thrown ? 0 : 1) << c.what;
        EXPECT_EQ(cards.rs->EditMode(), EditMode::None) << c.what;
        EXPECT_EQ(stored(deck, "SELECT Qty FROM Cards WHERE Name = 'Bolt'"), c.stored ? c.value : before) << c.what;
        EXPECT_EQ(stored(deck, "SELECT Qty FROM Cards WHERE Name = 'Shock'").toInt(), 2) << c.what;
    }
}

// Steps by the kind's rules land in the file; the row emptiness and the Qty
// sum read the rows by bookmark.
TEST(GridRows, StepsEmptyRowsAndQtySums)
{
    Env env;
    const QString inv = makeInventory(env.st, env.file("inv.mdb"),
                                      {{"Shock", "AB", 1, 0}, {"Bolt", "AB", QVariant(), 0}, {"Ant", "AB", 4, 0}});
    DatabasePtr raw = OpenDatabase(inv);
    raw->Execute(QStringLiteral("INSERT INTO Cards (Name, Qty, Buy, Sell, [Value], Used, Seq, PrintFormat) "
                                "VALUES (NULL, NULL, 0, 0, 0, 0, 0, 'NF')"));
    raw->Close();
    OpenCards cards(inv);
    ASSERT_EQ(cards.rows.size(), 4u);
    const auto always = [] { return true; };
    GridSlot slot{1};

    // An inventory keeps no 0: the step down from 1 stores Null.
    const RowStep down = StepRowField(slot, cards.rs, cards.rows[0], QStringLiteral("Qty"), DatabaseKind::Inventory, -1, always);
    EXPECT_TRUE(down.Stored);
    EXPECT_EQ(down.Step.Applied, -1);
    EXPECT_TRUE(cards.value(0, "Qty").isNull());
    const RowStep up = StepRowField(slot, cards.rs, cards.rows[2], QStringLiteral("Qty"), DatabaseKind::Inventory, +1, always);
    EXPECT_EQ(up.Step.Applied, 1);
    EXPECT_EQ(cards.value(2, "Qty").toInt(), 5);
    const RowStep refused = StepRowField(slot, cards.rs, cards.rows[2], QStringLiteral("Qty"), DatabaseKind::Inventory, +1, [] { return false; });
    EXPECT_FALSE(refused.Stored);
    EXPECT_EQ(cards.value(2, "Qty").toInt(), 5);

    EXPECT_FALSE(RowIsEmpty(*cards.rs, cards.rows[1], QStringLiteral("Qty"))); // a name, no quantity
    EXPECT_TRUE(RowIsEmpty(*cards.rs, cards.rows[3], QStringLiteral("Qty")));
}

// The notes keep "\r\n" in the file and "\n" in the window; an empty Info
// table gets its row on load; a refused store leaves the row as it was and
// the table ready for the next store.
TEST(Notes, LoadStoreAndARefusedStore)
{
    Env env;
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"A", "AB", 1, 0}});
    DatabasePtr db = OpenDatabase(deck);
    db->Execute(QStringLiteral("DELETE FROM Info"));
    {
        RecordsetPtr info = OpenNotesTable(db);
        EXPECT_EQ(LoadNotes(*info), NotesText{});
        EXPECT_EQ(stored(deck, "SELECT Count(*) FROM Info").toInt(), 1);
        StoreNotes(*info, {QStringLiteral("Red burn"), QStringLiteral("one\ntwo\n")});
        info->Close();
    }
    EXPECT_EQ(stored(deck, "SELECT Comments FROM Info").toString(), "one\r\ntwo\r\n");
    RecordsetPtr info = OpenNotesTable(db);
    EXPECT_EQ(LoadNotes(*info), (NotesText{QStringLiteral("Red burn"), QStringLiteral("one\ntwo\n")}));
    EXPECT_EQ(stored(deck, "SELECT Count(*) FROM Info").toInt(), 1);

    try {
        StoreNotes(*info, {QString(81, 't'), QStringLiteral("lost")});
        ADD_FAILURE() << "a title over 80 characters was stored";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), vberr::FieldTooSmall);
    }
    EXPECT_EQ(info->EditMode(), EditMode::None);
    EXPECT_EQ(stored(deck, "SELECT Comments FROM Info").toString(), "one\r\ntwo\r\n");
    StoreNotes(*info, {QString(80, 't'), QString()});
    EXPECT_EQ(stored(deck, "SELECT Title FROM Info").toString(), QString(80, 't'));
    EXPECT_TRUE(CardsTableCreated(*db).has_value());
    info->Close();
    db->Close();

    // No database, or a file without an Info table (a master list).
    EXPECT_THROW(OpenNotesTable(nullptr), VbError);
    const QString master = makeMasterRows(env.st, env.file("master.mdb"), {{"Shock", "AB", "C", "R", 1, "", 1}});
    DatabasePtr m = OpenDatabase(master);
    EXPECT_THROW(OpenNotesTable(m), VbError);
    m->Close();
}

// Set Language writes the rows in the order given and stops at a row
// without a name; a failure on a later row leaves every row as it was.
TEST(CardLanguage, RowsInOrderAllOrNone)
{
    Env env;
    setLanguages(env.st);
    makeLanguageDB(env.st, {{"Shock", "Schock"}, {"Bolt", "Blitz"}});
    const QString deck = makeDeck(env.st, env.file("deck.mdb"),
                                  {{"Shock", "AB", 1, 0}, {"Bolt (2)", "AB", 1, 0}, {"No Name", "AB", 1, 0},
                                   {"Ant", "AB", 1, 0}});
    insertRows(deck, "UPDATE Cards SET Name = NULL WHERE Name = 'No Name'", {{}});
    OpenCards cards(deck);
    ASSERT_EQ(cards.rows.size(), 4u);

    const Bookmark gone = cards.rows.back() + 1000;
    EXPECT_THROW(SetRowsLanguage(env.st, cards.db, *cards.rs, {cards.rows[0], gone}, QStringLiteral("German")),
                 VbError);
    EXPECT_EQ(cards.rs->EditMode(), EditMode::None);
    EXPECT_EQ(column(deck, "LangName"), (QStringList{"<null>", "<null>", "<null>", "<null>"}));

    EXPECT_EQ(SetRowsLanguage(env.st, cards.db, *cards.rs,
                              {cards.rows[1], cards.rows[0], cards.rows[2], cards.rows[3]}, QStringLiteral("German")),
              2);
    EXPECT_EQ(column(deck, "LangName"), (QStringList{"Schock", "Blitz", "<null>", "<null>"}));
    EXPECT_EQ(column(deck, "Lang"), (QStringList{"DE", "DE", "<null>", "<null>"}));
}
