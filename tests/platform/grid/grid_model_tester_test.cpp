#include "grid_fixture.h"

#include "platform/grid/shown_rows_model.h"

#include <QAbstractItemModelTester>
#include <QStringList>
#include <gtest/gtest.h>

using gridtest::BoundGrid;

namespace {

// Collects what the checker reports while it is alive.
QStringList* g_reports = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_reports && type != QtDebugMsg && QByteArray(context.category ? context.category : "") == "qt.modeltest")
        g_reports->append(message);
}

struct Reports {
    QStringList list;
    QtMessageHandler was;
    Reports()
    {
        g_reports = &list;
        was = qInstallMessageHandler(collect);
    }
    ~Reports()
    {
        qInstallMessageHandler(was);
        g_reports = nullptr;
    }
};

} // namespace

// Qt's model checker watches the grid's model through the changes a user
// makes: every signal and count must agree with what the model reports. A
// broken rule is reported and fails the test.
TEST(GridModelContract, HoldsThroughLoadingEditingAddingDeletingAndReloading)
{
    Reports reports;
    BoundGrid g(300);
    QAbstractItemModelTester tester(g.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // The views' rows (the rows shown) come, go and move with them.
    g.grid->SetSplitterPos(1);
    QAbstractItemModelTester shown(g.grid->ShownRows(), QAbstractItemModelTester::FailureReportingMode::Warning);

    // Scrolling to the end reads pages the first screen did not.
    g.grid->MoveLast();
    g.paint();
    EXPECT_EQ(g.model()->rowCount(), 300);
    g.grid->Scroll(0, -7);
    g.grid->SetFirstRow(g.grid->RowBookmark(150));
    g.paint();

    // The new-row line comes and goes; a row added through it stays.
    g.grid->SetAllowAddNew(true);
    ASSERT_EQ(g.model()->rowCount(), 301);
    ASSERT_TRUE(g.model()->setData(g.model()->index(300, 0), QStringLiteral("Llanowar Elves")));
    EXPECT_EQ(g.model()->rowCount(), 302);
    g.grid->SetAllowAddNew(false);
    EXPECT_EQ(g.model()->rowCount(), 301);

    // A cell edit, then a delete of two rows: the places kept after a
    // deleted row, in the set and in the rows in sight, follow their rows.
    ASSERT_TRUE(g.model()->setData(g.model()->index(2, 0), QStringLiteral("Renamed")));
    g.grid->SetAllowDelete(true);
    g.grid->MoveFirst();
    g.paint();
    const QPersistentModelIndex inSet(g.model()->index(5, 0));
    const QPersistentModelIndex inSight(g.shown(5, 0));
    ASSERT_TRUE(inSight.isValid());
    const QString card = inSet.data().toString();
    g.grid->SelBookmarkAdd(g.grid->RowBookmark(1));
    g.grid->SelBookmarkAdd(g.grid->RowBookmark(250));
    EXPECT_EQ(g.grid->DeleteSelectedRows(), 2);
    EXPECT_EQ(g.model()->rowCount(), 299);
    EXPECT_EQ(inSet.row(), 4);
    EXPECT_EQ(inSet.data().toString(), card);
    EXPECT_EQ(inSight.data().toString(), card);

    // Another set on the same control, then none.
    g.control.SetRecordSource(QStringLiteral("SELECT * FROM Cards WHERE [Qty] = 1"));
    g.control.Refresh();
    g.paint();
    EXPECT_EQ(g.model()->rowCount(), g.stored("SELECT Count(*) FROM Cards WHERE Qty = 1").toInt());
    g.grid->SetSplitterPos(0);
    g.grid->SetSplitterPos(2);
    g.model()->SetRecordset({});
    EXPECT_EQ(g.model()->rowCount(), 0);
    EXPECT_EQ(g.grid->ShownRows()->rowCount(), 0);

    EXPECT_TRUE(reports.list.isEmpty()) << reports.list.join(QLatin1Char('\n')).toStdString();
}
