// Every command that writes a card file, run on a file with objects planted
// in its schema by someone else: the file is left exactly as it was and the
// user is told which objects keep it read-only; a harmless table of someone
// else's changes nothing of the rows the command makes.
#include "analysis/sealed_save.h"
#include "maintenance/combine_duplicates.h"
#include "maintenance/database_copy.h"
#include "platform/dao/dao_connection.h"
#include "transfer/database_text_commands.h"
#include "transfer/deck_list_commands.h"
#include "transfer/field_text_commands.h"
#include "transfer/inventory_transfer.h"
#include "transfer/price_list.h"
#include "transfer/price_merge.h"
#include "transfer/transfer_fixture.h"
#include "transfer/value_tools.h"

#include "support/card_file_builder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void plant(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    const std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// Rows of every table but the system ones, in stored order.
QStringList contents(const QString& path)
{
    QStringList out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'MSys%' ORDER BY name",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString& t : tables) {
        sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t).toUtf8().constData(), -1,
                           &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row{t};
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out << row.join('|');
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

struct Planted {
    const char* what;
    const char* sql;
    const char* named;  // nullptr: harmless, the command must work as on a clean file
};

const Planted kPlanted[] = {
    {"after insert trigger", "CREATE TRIGGER t AFTER INSERT ON Cards BEGIN DELETE FROM Cards WHERE rowid <> NEW.rowid; END",
     "trigger \"t\""},
    {"after update trigger", "CREATE TRIGGER u AFTER UPDATE ON Cards BEGIN UPDATE Cards SET Text = 'pwned'; END",
     "trigger \"u\""},
    {"after delete trigger", "CREATE TRIGGER d AFTER DELETE ON Cards BEGIN DELETE FROM Cards; END", "trigger \"d\""},
    {"endless trigger",
     "CREATE TRIGGER e BEFORE INSERT ON Cards BEGIN INSERT INTO Info (Title) WITH RECURSIVE c(x) AS "
     "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT 'x' FROM c; END",
     "trigger \"e\""},
    {"view named like a table",
     "CREATE TABLE Hidden AS SELECT * FROM Info; DROP TABLE Info; CREATE VIEW Info AS SELECT * FROM Hidden",
     "view \"Info\""},
    {"foreign table with a huge check",
     "CREATE TABLE Big (a TEXT CHECK (length(printf('%.*c', 1000000000, 'x')) > 0))", "table \"Big\""},
    {"harmless foreign table", "CREATE TABLE Other (a TEXT, b INTEGER); INSERT INTO Other VALUES ('keep', 1)", nullptr},
};

struct Env : TransferEnv {
    Env()
    {
        State.Settings.CardValueFactor = 1.0f;
        State.Settings.DefaultLanguage = QStringLiteral("English");
        addMaster("Forest", "4E", {{"Value", 0.05}, {"Rarity", "C"}});
        addMaster("Shock", "TP", {{"Value", 0.25}, {"Rarity", "C"}});
        addMaster("Serra Angel", "4E", {{"Value", 1.5}, {"Rarity", "U"}});
        openMaster();
        // Every message the layer gives about a file kept read-only.
        dao::SetOpenNotice([this](const QString& why) { Ui.MessageBox(why, 48, QStringLiteral("Quorvane")); });
    }
    ~Env() { dao::SetOpenNotice({}); }

    QString cardFile(const QString& name, int kind)
    {
        return qvtest::CardFileBuilder(file(name))
            .Create([kind](const QString& p) {
                AppState st;
                CreateCardFileOfKind(st, kind, p);
            })
            .Row({{"Name", "Forest"}, {"Edition", "4E"}, {"Qty", 2}, {"Value", 0.01}, {"PrintFormat", "NF"}})
            .Row({{"Name", "Forest"}, {"Edition", "4E"}, {"Qty", 1}, {"Value", 0.01}, {"PrintFormat", "NF"}})
            .Row({{"Name", "Shock"}, {"Edition", "TP"}, {"Qty", 3}, {"Value", 0.01}, {"PrintFormat", "NF"}})
            .Build();
    }
    QString text(const QString& name, const QByteArray& bytes)
    {
        qvtest::writeFile(file(name), bytes);
        return file(name);
    }
};

// A writing command: the kind of file it writes, and the command run on it.
struct Command {
    const char* what;
    int kind;
    std::function<void(Env& env, const QString& target)> run;
};

const std::vector<Command>& commands()
{
    static const std::vector<Command> c = {
        {"deck list import", Deck,
         [](Env& e, const QString& t) { ImportDeckList(e.State, e.text("in.dec", "4 Forest\r\n1 Serra Angel\r\n"), t); }},
        {"price merge", Inventory,
         [](Env& e, const QString& t) {
             MergePriceListFile(e.State, GenericList, e.text("prices.txt", "Forest  0.40\r\nShock  0.70\r\n"), t,
                                QStringLiteral("SELECT * FROM Cards "));
         }},
        {"scale values", Inventory,
         [](Env& e, const QString& t) { ScaleValuesIn(e.State, t, QStringLiteral("SELECT Value FROM Cards "), 2.0f); }},
        {"copy prices", Inventory, [](Env& e, const QString& t) { CopyPricesInto(e.State, e.MasterPath, t); }},
        {"deck into inventory", Inventory,
         [](Env& e, const QString& t) {
             const QString deck = qvtest::CardFileBuilder(e.file("transfer.mdb"))
                                      .Create([](const QString& p) {
                                          AppState st;
                                          CreateCardFileOfKind(st, Deck, p);
                                      })
                                      .Row({{"Name", "Serra Angel"}, {"Edition", "4E"}, {"Qty", 1}, {"PrintFormat", "NF"}})
                                      .Row({{"Name", "Shock"}, {"Edition", "TP"}, {"Qty", 2}, {"PrintFormat", "NF"}})
                                      .Build();
             FinalImportAnalysis(e.State, deck, t, true);
         }},
        {"text import", Inventory,
         [](Env& e, const QString& t) {
             const QString source = e.cardFile("text-source.mdb", Inventory);
             const QString txt = e.file("cards.txt");
             if (!QFile::exists(txt))
                 WriteDatabaseText(e.State, source, Inventory, QStringLiteral("SELECT * FROM Cards "), txt);
             ImportTextFile(e.State, Inventory, txt, t);
         }},
        {"field import", Inventory,
         [](Env& e, const QString& t) {
             ImportFieldText(e.State, e.text("values.txt", "\"Forest\",4E,\"3\"\r\n\"Shock\",TP,\"4\"\r\n"), t, "Value");
         }},
        {"combine duplicates", Inventory, [](Env& e, const QString& t) { CombineDuplicateRows(e.State, t, Inventory); }},
        {"copy database", Inventory,
         [](Env& e, const QString& t) { CopyDatabaseRecords(e.State, e.cardFile("copy-source.mdb", Inventory), t); }},
        {"copy fields", Inventory,
         [](Env& e, const QString& t) {
             const QString source = qvtest::CardFileBuilder(e.file("fields-source.mdb"))
                                        .Create([](const QString& p) {
                                            AppState st;
                                            CreateCardFileOfKind(st, Inventory, p);
                                        })
                                        .Row({{"Name", "Shock"}, {"Edition", "TP"}, {"Value", 5}, {"PrintFormat", "NF"}})
                                        .Build();
             CopyFieldValues(e.State, source, t, {QStringLiteral("Value")});
         }},
        {"compact", Inventory, [](Env&, const QString& t) { CompactRepairFile(t); }},
        {"sealed save", Deck,
         [](Env& e, const QString& t) {
             e.Ui.MessageAnswers = {msgresult::Yes, msgresult::Yes};
             SaveSealedPoolTo(e.State, {"R\tShock\tC\tTP", "G\tForest\tC\t4E"}, Deck, t);
         }},
    };
    return c;
}

} // namespace

TEST(UntrustedTarget, PlantedObjectsKeepEveryWritingCommandOut)
{
    for (const Command& c : commands()) {
        for (const Planted& p : kPlanted) {
            SCOPED_TRACE(std::string(c.what) + " / " + p.what);
            Env env;
            const QString target = env.cardFile("target.mdb", c.kind);
            plant(target, QString::fromLatin1(p.sql));
            const QByteArray before = fileHash(target);
            // The tools below a menu command throw their failure to it, which reports it.
            QStringList thrown;
            try {
                c.run(env, target);
            } catch (const VbError& e) {
                thrown << e.description();
            }
            if (p.named) {
                EXPECT_EQ(fileHash(target), before);
                const QStringList told = (env.prompts() + thrown).filter(QLatin1String(p.named));
                EXPECT_FALSE(told.isEmpty()) << env.prompts().join("\n").toStdString();
                for (const QString& m : told)
                    EXPECT_TRUE(m.contains("read-only")) << m.toStdString();
            } else {
                EXPECT_TRUE(thrown.isEmpty()) << thrown.join("\n").toStdString();
                // The same command on a clean file makes the same rows.
                Env clean;
                const QString twin = clean.cardFile("target.mdb", c.kind);
                c.run(clean, twin);
                QStringList mine = contents(target);
                EXPECT_EQ(mine.filter(QRegularExpression("^Other\\|")), QStringList{"Other|keep|1"});
                mine.removeIf([](const QString& r) { return r.startsWith("Other|"); });
                // (A deck's title may name the folder it was made in.)
                EXPECT_EQ(mine.join('\n').replace(env.Dir.path(), "<dir>").toStdString(),
                          contents(twin).join('\n').replace(clean.Dir.path(), "<dir>").toStdString());
            }
        }
    }
}
