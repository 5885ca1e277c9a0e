// A failure that escapes a command's handler stops at the event loop: the
// program shows it as the command's error, writes it to the trace file and
// goes on, with what the command had begun to write rolled back.
#include "app/program_kit.h"

#include "db/master_list.h"
#include "platform/dao/database.h"
#include "platform/dao/transaction_guard.h"
#include "platform/dao/value_text.h"
#include "platform/text/vb_error.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString masterValue(const DatabasePtr& db)
{
    RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT Misc FROM Cards WHERE Name = 'Armageddon'"),
                                        RecordsetType::Snapshot);
    const QString v = rs->Eof() ? QStringLiteral("<none>") : ValueText(rs->Value(0));
    rs->Close();
    return v;
}

} // namespace

TEST(EventBoundary, AFailureEscapingACommandIsShownAndTheProgramGoesOn)
{
    // With tracing on and off: the failure is written to the trace file
    // either way.
    for (const bool tracing : {true, false}) {
        SCOPED_TRACE(tracing);
        qvtest::TestProgram program;
        Main& m = program.window();
        AppState& st = program.state();
        st.Trace.Start(st.AppDir, tracing);
        const DatabasePtr master = OpenDatabase(st.Slots.Master().Path());
        ASSERT_TRUE(master && master->IsOpen());
        const QString before = masterValue(master);

        // A command of the main window's menu whose handler writes to the
        // master list inside a transaction and then fails, run with its keys.
        int runs = 0;
        QMenu* menu = m.menuBar()->addMenu(QStringLiteral("&Cards"));
        QAction* command = menu->addAction(QStringLiteral("&Renumber Cards..."));
        command->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F11")));
        m.addAction(command);
        QObject::connect(command, &QAction::triggered, &m, [&] {
            ++runs;
            TransactionGuard tx(master);
            master->Execute(QStringLiteral("UPDATE Cards SET Misc = 'renumbered' WHERE Name = 'Armageddon'"));
            throw VbError(vberr::InvalidBookmark, QStringLiteral("Not a valid bookmark."));
        });
        m.activateWindow();
        QApplication::processEvents();
        QTest::keyClick(&m, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::processEvents();
        ASSERT_EQ(runs, 1);

        // Shown as the command's error, once the event has ended.
        ASSERT_EQ(program.ui().Messages.size(), 1u);
        EXPECT_EQ(program.ui().Messages[0].Prompt, "Renumber Cards Error\rNot a valid bookmark.");
        EXPECT_EQ(program.ui().Messages[0].Style, msgstyle::Critical);
        // Written to the trace file (with tracing off, the failure alone).
        st.Trace.Stop();
        const QString failure = "the command \"Renumber Cards\" failed: Error 3159: Not a valid bookmark.";
        const QString log = QString::fromUtf8(qvtest::readFile(st.AppDir + "Debug.Log"));
        if (tracing)
            EXPECT_TRUE(log.contains(failure)) << log.toStdString();
        else
            EXPECT_EQ(log, failure + "\r\n");

        // The program goes on: its window is there, its master list open and as
        // it was, writable, and the command runs again.
        EXPECT_TRUE(m.isVisible());
        EXPECT_EQ(masterValue(master), before);
        master->Execute(QStringLiteral("UPDATE Cards SET Misc = 'kept' WHERE Name = 'Armageddon'"));
        EXPECT_EQ(masterValue(master), "kept");
        QTest::keyClick(&m, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::processEvents();
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(program.ui().Messages.size(), 2u);
    }
}
