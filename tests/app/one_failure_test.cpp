// A file changed under the running program by another one (its table renamed
// away, its schema pointing at pages that are not there, as a file replaced
// behind the program's back reads): each command that then fails on it tells
// the failure once, naming its cause.
#include "app/program_kit.h"

#include "db/card_database.h"
#include "db/grid_slot.h"
#include "support/card_file_builder.h"
#include "support/planted_schema.h"

#include <QAction>
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QStringList shown(ScriptedUiServices& ui)
{
    QStringList prompts;
    for (const auto& m : ui.Messages)
        prompts << m.Prompt;
    ui.Messages.clear();
    return prompts;
}

void closeCardView()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("viewcardform"))
            w->close();
    QApplication::processEvents();
}

} // namespace

TEST(OneFailure, AFileChangedUnderTheProgramIsToldOncePerCommand)
{
    const struct {
        const char* what;
        const char* change;  // run on the file by another program
        const char* cause;   // the engine's words for what then fails
    } cases[] = {
        {"table renamed away", "ALTER TABLE Cards RENAME TO Gone", "The input table or query 'Cards' cannot be found."},
        {"schema unreadable",
         "PRAGMA writable_schema = 1; UPDATE sqlite_master SET rootpage = 9999 WHERE name = 'Cards'; "
         "PRAGMA schema_version = 99",
         "Unrecognized database format '%1': the file is damaged (malformed database schema (Cards) - invalid rootpage)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::TestProgram program;
        AppState& st = program.state();
        ScriptedUiServices& ui = program.ui();
        const QString deck = qvtest::CardFileBuilder(program.file("deck1.mdb"))
                                 .Create([](const QString& p) { CreateDeckDB(p, NoQuestions()); })
                                 .Defaults({{"Qty", 1}, {"PrintFormat", "NF"}, {"Edition", "4E"}})
                                 .Row({{"Name", "Serra Angel"}})
                                 .Row({{"Name", "Forest"}})
                                 .Build();
        // File > Open Database: the deck goes to the top grid.
        ui.OpenFileAnswers = {deck};
        program.window().MenuItem("mnuOpenDB")->trigger();
        QApplication::processEvents();
        ASSERT_EQ(GridSlotOf(st, 1).Path(), deck);
        ASSERT_EQ(shown(ui), QStringList());
        st.ActiveGrid = 1;

        qvtest::Plant(deck, QString::fromLatin1(c.change));
        const QString cause = QString::fromLatin1(c.cause).arg(deck);

        // View > Card Info: the row cannot be read; one message says why.
        program.window().MenuItem("mnuViewCard")->trigger();
        QApplication::processEvents();
        const QStringList view = shown(ui);
        ASSERT_EQ(view.size(), 1) << view.join("\n---\n").toStdString();
        EXPECT_TRUE(view[0].startsWith("Database lookup error ")) << view[0].toStdString();
        EXPECT_TRUE(view[0].contains(cause)) << view[0].toStdString();
        closeCardView();

        // View > Refresh (F5): the file itself fails, not its selection; one
        // message names the file's failure, and the grid lets it go.
        program.window().MenuItem("mnuRefresh")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(shown(ui), QStringList{"Error refreshing " + deck + "\r" + cause + "\rDatabase will not be loaded"});
        EXPECT_EQ(GridSlotOf(st, 1).Path(), QString());
    }
}
