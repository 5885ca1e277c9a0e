#include "support/event_wait.h"
#include "grid_fixture.h"

#include "platform/grid/grid_export.h"
#include "platform/grid/shown_rows_model.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using gridtest::BoundGrid;

namespace {
int errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const VbError& e) {
        return e.number();
    }
    return 0;
}

// Red on yellow even rows, navy on cyan odd ones.
void colourRows(BoundGrid& g)
{
    g.grid->SetForeColorEven(vb::RGB(255, 0, 0));
    g.grid->SetBackColorEven(vb::RGB(255, 255, 200));
    g.grid->SetForeColorOdd(vb::RGB(0, 0, 128));
    g.grid->SetBackColorOdd(vb::RGB(200, 255, 255));
}
} // namespace

TEST(DataGridLazy, LargeDynasetReadsOnlyTheRowsShown)
{
    BoundGrid g(10000);
    ASSERT_EQ(g.grid->Rows(), 10000);
    // The first screen: one page, not the whole set.
    EXPECT_GT(g.model()->FetchedRowCount(), 0);
    EXPECT_LE(g.model()->FetchedRowCount(), 2 * GridModel::PageSize);

    g.model()->ResetFetchedRowCount();
    g.grid->MoveLast();
    g.paint();
    EXPECT_EQ(g.grid->Row(), 9999);
    EXPECT_EQ(g.grid->CurrentBookmark(), g.rs()->BookmarkAt(9999));
    EXPECT_EQ(g.model()->Text(9999, 0), "Card 10000");
    EXPECT_LE(g.model()->FetchedRowCount(), 2 * GridModel::PageSize);

    // Selecting every row takes bookmarks only, no field values.
    g.model()->ResetFetchedRowCount();
    g.grid->SelectAllRows();
    EXPECT_EQ(g.grid->SelBookmarkCount(), 10000);
    EXPECT_EQ(g.model()->FetchedRowCount(), 0);
}

TEST(DataGridLazy, FilteredSetShowsBeforeItsKeysetIsRead)
{
    struct SmallChunks {
        int was = Recordset::KeysetChunk();
        SmallChunks() { Recordset::SetKeysetChunk(100); }
        ~SmallChunks() { Recordset::SetKeysetChunk(was); }
    } chunks;
    // Every card but those with Qty 1 (four in each five), in stored order.
    const QString source = QStringLiteral("SELECT * FROM Cards WHERE [Qty] <> 1");
    BoundGrid g(3000, source);
    ASSERT_FALSE(g.control.Database()->OpenRecordset(source, RecordsetType::Dynaset)->KeysetComplete());
    ASSERT_EQ(g.grid->Rows(), 2400);  // the scroll bar knows every row at once
    EXPECT_EQ(g.model()->Text(0, 0), "Card 00002");
    EXPECT_EQ(g.model()->Text(1, 0), "Card 00003");

    // The middle and the end, reading only the pages shown.
    g.model()->ResetFetchedRowCount();
    g.grid->MoveRecords(1500);
    g.paint();
    EXPECT_EQ(g.model()->Text(1500, 0), "Card 01877");
    EXPECT_LE(g.model()->FetchedRowCount(), 2 * GridModel::PageSize);
    g.model()->ResetFetchedRowCount();
    g.grid->MoveLast();
    g.paint();
    EXPECT_EQ(g.grid->Row(), 2399);
    EXPECT_EQ(g.model()->Text(2399, 0), "Card 03000");
    EXPECT_LE(g.model()->FetchedRowCount(), 2 * GridModel::PageSize);
    EXPECT_EQ(g.rs()->KeysetRowsRead(), 2400);
}

TEST(DataGridLazy, RestOfTheKeysetIsReadWhileIdle)
{
    const QString source = QStringLiteral("SELECT * FROM Cards WHERE [Qty] <> 1");
    BoundGrid g(3 * GridModel::IdleKeysetRows, source);
    // Read in chunks (a set of its own shows it), yet the grid's set
    // completes with no row reached.
    ASSERT_FALSE(g.control.Database()->OpenRecordset(source, RecordsetType::Dynaset)->KeysetComplete());
    const int rows = g.grid->Rows();
    g.model()->ResetFetchedRowCount();
    // The model's idle reads come by its timer.
    EXPECT_TRUE(qvtest::waitUntil([&] { return g.rs()->KeysetComplete(); }));
    EXPECT_EQ(g.rs()->KeysetRowsRead(), rows);
    EXPECT_EQ(g.model()->FetchedRowCount(), 0);  // keys only, no field values
    EXPECT_EQ(g.model()->Text(0, 0), "Card 00002");
    EXPECT_EQ(g.grid->Rows(), rows);
}

// The set's loader tells the model it has rows by a call queued to the
// model: once the model has another set, or is gone, while the set it had
// goes on loading (held elsewhere), no call reaches it any more (under the
// address sanitizer a call to a model that is gone fails), and the new set
// is still taken whole.
TEST(DataGridLazy, ALoaderStopsTellingAModelThatLetItsSetGo)
{
    const QString source = QStringLiteral("SELECT * FROM Cards WHERE [Qty] <> 1");
    qvtest::TempDir dir;
    gridtest::makeCards(dir.file("cards.mdb"), 3 * GridModel::IdleKeysetRows);
    DataControl control;
    control.SetDatabaseName(dir.file("cards.mdb"));
    control.SetRecordSource(source);
    control.Refresh();
    for (const bool gone : {true, false}) {
        SCOPED_TRACE(gone);
        const RecordsetPtr kept = control.Database()->OpenRecordset(source, RecordsetType::Dynaset);
        const RecordsetPtr next = control.Database()->OpenRecordset(source, RecordsetType::Dynaset);
        ASSERT_FALSE(kept->KeysetComplete());
        auto model = std::make_unique<GridModel>();
        model->SetRecordset(kept);
        kept->ReadKeyset(1);  // its loader starts, and tells the model
        ASSERT_TRUE(qvtest::waitUntil([&] { return kept->KeysetRowsWaiting() > 0 || kept->KeysetComplete(); }));
        if (gone)
            model.reset();
        else
            model->SetRecordset(next);
        // The set loads on, taken here as the loader hands rows over.
        while (!kept->KeysetComplete()) {
            if (kept->KeysetRowsWaiting() == 0)
                std::this_thread::yield();
            kept->ReadKeyset(GridModel::IdleKeysetRows);
        }
        QCoreApplication::processEvents();  // any call already queued is delivered
        if (!gone) {  // taken by the model alone
            EXPECT_TRUE(qvtest::waitUntil([&] { return next->KeysetComplete(); }));
        }
    }
}

// A set's keyset reader waits for the grid's first paint, so reading the
// rest of the keyset is not in the way of showing the set; a grid that is
// not painted soon reads it all the same.
TEST(DataGridLazy, KeysetReaderWaitsForTheFirstPaint)
{
    const QString source = QStringLiteral("SELECT * FROM Cards WHERE [Qty] <> 1");
    for (const bool painted : {true, false}) {
        SCOPED_TRACE(painted);
        qvtest::TempDir dir;
        gridtest::makeCards(dir.file("cards.mdb"), 3 * GridModel::IdleKeysetRows);
        DataControl control;
        DataGrid grid(QStringLiteral("Grid1"));
        grid.resize(600, 400);
        grid.SetDataSource(&control);
        control.SetDatabaseName(dir.file("cards.mdb"));
        control.SetRecordSource(source);
        control.Refresh();
        const RecordsetPtr rs = control.Recordset();
        ASSERT_NE(rs, nullptr);
        ASSERT_FALSE(rs->KeysetComplete());
        const int taken = rs->KeysetRowsRead();
        // Every event the set's open posted is handled: the reader still
        // waits, for the paint or else the long idle wait.
        QCoreApplication::processEvents();
        EXPECT_EQ(rs->KeysetRowsRead(), taken) << "read before the grid was painted";
        EXPECT_TRUE(grid.Model()->KeysetReaderAwaitsPaint());
        EXPECT_EQ(grid.Model()->KeysetIdleWaitMs(), GridModel::UnpaintedKeysetDelayMs);
        if (painted) {
            grid.show();
            grid.grab();
            // The paint itself ends the wait, before any timer could.
            EXPECT_FALSE(grid.Model()->KeysetReaderAwaitsPaint()) << "the paint did not reach the model";
        }
        // The rest comes by the model's idle reads (its timer).
        EXPECT_TRUE(qvtest::waitUntil([&] { return rs->KeysetComplete(); }));
        EXPECT_EQ(rs->KeysetRowsRead(), grid.Rows());
    }
}

TEST(DataGridRows, CurrentRowFollowsMovesAndBookmarks)
{
    BoundGrid g(30);
    QSignalSpy changes(g.grid.get(), &DataGrid::RowColChange);
    EXPECT_EQ(g.grid->Row(), 0);
    g.grid->MoveNext();
    g.grid->MoveNext();
    EXPECT_EQ(g.grid->Row(), 2);
    g.grid->MovePrevious();
    EXPECT_EQ(g.grid->Row(), 1);
    g.grid->MovePrevious();
    g.grid->MovePrevious();  // stays on the first row
    EXPECT_EQ(g.grid->Row(), 0);
    g.grid->MoveLast();
    EXPECT_EQ(g.grid->Row(), 29);
    g.grid->MoveNext();  // never onto the add line
    EXPECT_EQ(g.grid->Row(), 29);
    EXPECT_GE(changes.count(), 4);

    // The data control's record follows the grid.
    const Bookmark b7 = g.grid->RowBookmark(7);
    g.grid->SetCurrentBookmark(b7);
    EXPECT_EQ(g.grid->Row(), 7);
    EXPECT_EQ(g.rs()->GetBookmark(), b7);
    EXPECT_EQ(g.rs()->Value("Name").toString(), "Card 00008");
    EXPECT_EQ(g.grid->RelativeBookmark(2), g.grid->RowBookmark(9));
    EXPECT_EQ(g.grid->RelativeBookmark(-8), NoBookmark);
    EXPECT_EQ(g.grid->RelativeBookmark(30), NoBookmark);
    EXPECT_EQ(errorOf([&] { g.grid->SetCurrentBookmark(987654); }), vberr::InvalidBookmark);
    EXPECT_EQ(g.grid->Row(), 7);
}

TEST(DataGridRows, SelectionKeepsSelectionOrder)
{
    BoundGrid g(20);
    const Bookmark b1 = g.grid->RowBookmark(1), b3 = g.grid->RowBookmark(3), b5 = g.grid->RowBookmark(5);
    g.grid->SelBookmarkAdd(b5);
    g.grid->SelBookmarkAdd(b1);
    g.grid->SelBookmarkAdd(b3);
    g.grid->SelBookmarkAdd(b1);  // already there: stays once, in its place
    ASSERT_EQ(g.grid->SelBookmarkCount(), 3);
    EXPECT_EQ(g.grid->SelBookmark(0), b5);
    EXPECT_EQ(g.grid->SelBookmark(1), b1);
    EXPECT_EQ(g.grid->SelBookmark(2), b3);
    EXPECT_EQ(errorOf([&] { g.grid->SelBookmark(3); }), vberr::ItemNotFound);
    // Selected rows are painted as selected.
    EXPECT_EQ(g.model()->data(g.model()->index(5, 0), Qt::BackgroundRole).value<QColor>(),
              g.grid->View()->palette().color(QPalette::Highlight));

    // Select all keeps the earlier picks in front and adds the rest in order.
    g.grid->SelectAllRows();
    ASSERT_EQ(g.grid->SelBookmarkCount(), 20);
    EXPECT_EQ(g.grid->SelBookmark(0), b5);
    EXPECT_EQ(g.grid->SelBookmark(3), g.grid->RowBookmark(0));
    g.grid->SelBookmarksClear();
    EXPECT_EQ(g.grid->SelBookmarkCount(), 0);

    // Row selectors: click, Ctrl+click, Shift+click.
    QHeaderView* rowHeader = g.grid->RowSelectors();
    QWidget* selectors = rowHeader->viewport();
    auto rowY = [&](int row) { return rowHeader->sectionViewportPosition(row) + 3; };
    QTest::mouseClick(selectors, Qt::LeftButton, {}, QPoint(4, rowY(4)));
    QTest::mouseClick(selectors, Qt::LeftButton, Qt::ControlModifier, QPoint(4, rowY(2)));
    ASSERT_EQ(g.grid->SelBookmarkCount(), 2);
    EXPECT_EQ(g.grid->SelBookmark(0), g.grid->RowBookmark(4));
    EXPECT_EQ(g.grid->SelBookmark(1), g.grid->RowBookmark(2));
    QTest::mouseClick(selectors, Qt::LeftButton, Qt::ShiftModifier, QPoint(4, rowY(0)));
    // Shift adds the range from the last picked row: 4, 2, 1, 0.
    ASSERT_EQ(g.grid->SelBookmarkCount(), 4);
    EXPECT_EQ(g.grid->SelBookmark(3), g.grid->RowBookmark(0));
    EXPECT_EQ(g.grid->Row(), 0);
}

TEST(DataGridEdit, NewRowLineAddsARecord)
{
    BoundGrid g(3);
    g.grid->SetAllowAddNew(true);
    ASSERT_EQ(g.model()->rowCount(), 4);
    EXPECT_TRUE(g.model()->IsAddRow(3));
    QSignalSpy after(g.model(), &GridModel::CellStored);

    EXPECT_TRUE(g.model()->setData(g.model()->index(3, 0), QStringLiteral("Llanowar Elves")));
    EXPECT_EQ(g.grid->Rows(), 4);
    EXPECT_EQ(g.model()->rowCount(), 5);
    EXPECT_EQ(g.model()->Text(3, 0), "Llanowar Elves");
    EXPECT_EQ(after.count(), 1);
    EXPECT_EQ(g.stored("SELECT Count(*) FROM Cards WHERE Name = 'Llanowar Elves'").toInt(), 1);

    // Without AllowAddNew there is no add line.
    g.grid->SetAllowAddNew(false);
    EXPECT_EQ(g.model()->rowCount(), 4);
}

TEST(DataGridEdit, CellEditWritesThroughAndEngineErrorLeavesRecordUnsaved)
{
    BoundGrid g(5);
    QSignalSpy errors(g.grid.get(), &DataGrid::Error);
    QSignalSpy after(g.model(), &GridModel::CellStored);

    ASSERT_TRUE(g.model()->setData(g.model()->index(1, 0), QStringLiteral("Renamed")));
    EXPECT_EQ(g.stored("SELECT Name FROM Cards WHERE Edition = 'E2'").toString(), "Renamed");
    EXPECT_EQ(g.model()->Text(1, 0), "Renamed");
    EXPECT_EQ(after.count(), 1);

    // Text longer than the field: refused, signalled, nothing stored.
    EXPECT_FALSE(g.model()->setData(g.model()->index(1, 0), QStringLiteral("A name far longer than twenty")));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toInt(), vberr::FieldTooSmall);
    EXPECT_EQ(g.grid->LastErrorNumber(), vberr::FieldTooSmall);
    EXPECT_EQ(g.stored("SELECT Name FROM Cards WHERE Edition = 'E2'").toString(), "Renamed");
    EXPECT_EQ(g.rs()->EditMode(), EditMode::None);
    EXPECT_EQ(after.count(), 1);

    // A BeforeColUpdate handler answers the value to store: here a cleared
    // number is stored as Null, and 8 as 7.
    g.grid->SetBeforeColUpdate([](int, const QVariant&, const QVariant& v) -> CellUpdate {
        return v.toInt() == 8 ? QVariant(7) : v;
    });
    const int qty = g.grid->ColumnIndexOf("Qty");
    ASSERT_TRUE(g.model()->setData(g.model()->index(1, qty), QStringLiteral("  ")));
    EXPECT_TRUE(g.stored("SELECT Qty FROM Cards WHERE Edition = 'E2'").isNull());
    ASSERT_TRUE(g.model()->setData(g.model()->index(1, qty), QStringLiteral("8")));
    EXPECT_EQ(g.stored("SELECT Qty FROM Cards WHERE Edition = 'E2'").toInt(), 7);

    // A handler can keep the cell unstored; a locked grid takes no edits.
    g.grid->SetBeforeColUpdate([](int, const QVariant&, const QVariant&) -> CellUpdate { return std::nullopt; });
    EXPECT_FALSE(g.model()->setData(g.model()->index(1, qty), QStringLiteral("9")));
    g.grid->SetBeforeColUpdate({});
    g.grid->SetAllowUpdate(false);
    EXPECT_FALSE(g.model()->flags(g.model()->index(1, qty)) & Qt::ItemIsEditable);
    EXPECT_FALSE(g.model()->setData(g.model()->index(1, qty), QStringLiteral("9")));
    EXPECT_EQ(g.stored("SELECT Qty FROM Cards WHERE Edition = 'E2'").toInt(), 7);
}

TEST(DataGridEdit, DeletesSelectedRowsWithTheirEvents)
{
    BoundGrid g(6);
    QSignalSpy removed(g.model(), &QAbstractItemModel::rowsRemoved);
    int asked = 0;
    g.grid->SetDeleteConfirmation([&](int rows) {
        asked = rows;
        return true;
    });
    EXPECT_EQ(g.grid->DeleteSelectedRows(), 0);  // not allowed
    g.grid->SetAllowDelete(true);
    g.grid->SelBookmarkAdd(g.grid->RowBookmark(1));
    g.grid->SelBookmarkAdd(g.grid->RowBookmark(4));
    EXPECT_EQ(g.grid->DeleteSelectedRows(), 2);
    EXPECT_EQ(asked, 2);
    // Told as the two rows removed where they stood, the last first.
    ASSERT_EQ(removed.count(), 2);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 4);
    EXPECT_EQ(removed.at(1).at(1).toInt(), 1);
    EXPECT_EQ(g.grid->Rows(), 4);
    EXPECT_EQ(g.grid->SelBookmarkCount(), 0);
    EXPECT_EQ(g.stored("SELECT Count(*) FROM Cards").toInt(), 4);
    EXPECT_EQ(g.model()->Text(1, 0), "Card 00003");
}

TEST(DataGridBinding, UnboundShowsNothingAndRaisesNoColumnSetUp)
{
    BoundGrid g(10);
    QSignalSpy init(g.grid.get(), &DataGrid::InitColumnProps);
    g.grid->SetDataMode(DataGrid::DataMode::Unbound);
    EXPECT_EQ(g.grid->Rows(), 0);
    EXPECT_EQ(g.grid->Cols(), 0);
    EXPECT_EQ(g.grid->Row(), -1);
    EXPECT_EQ(init.count(), 0);
    g.control.Refresh();  // the data control's refresh does not bind an unbound grid
    EXPECT_EQ(g.grid->Rows(), 0);
    EXPECT_EQ(init.count(), 0);

    g.grid->SetDataMode(DataGrid::DataMode::Bound);
    EXPECT_EQ(init.count(), 1);
    EXPECT_EQ(g.grid->Rows(), 10);
    EXPECT_EQ(g.grid->Cols(), 5);

    // A new record source re-binds with fresh columns.
    g.control.SetRecordSource("SELECT Name, Qty FROM Cards WHERE Qty > 2 ORDER BY Name DESC");
    g.control.Refresh();
    EXPECT_EQ(init.count(), 2);
    EXPECT_EQ(g.grid->Cols(), 2);
    EXPECT_EQ(g.grid->Rows(), 4);  // Qty 3, 4, 3, 4
    EXPECT_EQ(g.model()->Text(0, 0), "Card 00009");

    g.grid->Reset();
    EXPECT_EQ(g.grid->Mode(), DataGrid::DataMode::Unbound);
    EXPECT_EQ(g.grid->Rows(), 0);
    g.control.Refresh();
    EXPECT_EQ(g.grid->Rows(), 0);
    EXPECT_EQ(init.count(), 2);
    g.grid->SetDataMode(DataGrid::DataMode::Bound);
    EXPECT_EQ(g.grid->Rows(), 4);
    EXPECT_EQ(init.count(), 3);
}

TEST(DataGridColumns, PropertiesRoundTrip)
{
    BoundGrid g(10);
    const double dpi = g.grid->logicalDpiX();
    GridColumnRef name = g.grid->Column(0);
    name.SetWidth(1440);
    EXPECT_NEAR(name.Width(), 1440, vb::PixelsToTwips(1, dpi));
    EXPECT_EQ(g.grid->View()->columnWidth(0), int(std::lround(dpi)));
    const double before = name.Width();
    name.SetWidth(-1);  // leaves it
    EXPECT_EQ(name.Width(), before);

    g.grid->Column(1).SetCaption("Set");
    EXPECT_EQ(g.model()->headerData(1, Qt::Horizontal).toString(), "Set");
    g.grid->Column(4).SetVisible(false);
    EXPECT_FALSE(g.grid->Column(4).Visible());
    EXPECT_TRUE(g.grid->View()->isColumnHidden(4));

    g.grid->Column(2).SetPosition(0);
    EXPECT_EQ(g.grid->Column(2).Position(), 0);
    EXPECT_EQ(g.grid->Column(0).Position(), 1);
    EXPECT_EQ(g.grid->ColumnAtPosition(0), 2);

    // Re-binding a column to another field shows that field.
    g.grid->Column(1).SetDataField("Name");
    EXPECT_EQ(g.model()->Text(0, 1), "Card 00001");
    EXPECT_EQ(g.grid->Column(1).DataField(), "Name");

    g.grid->Column(3).SetAlignment(ColumnAlignment::Right);
    EXPECT_EQ(g.model()->data(g.model()->index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    g.grid->Column(3).SetDataType(ColumnType::Single);
    EXPECT_EQ(g.model()->Text(1, 3), QLocale().toString(0.02, 'g', 7));
    EXPECT_EQ(errorOf([&] { g.grid->Column(5); }), vberr::ItemNotFound);

    // A header click selects its column and raises HeadClick.
    QSignalSpy head(g.grid.get(), &DataGrid::HeadClick);
    QHeaderView* h = g.grid->View()->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(3) + 5, 5));
    ASSERT_EQ(head.count(), 1);
    EXPECT_EQ(head.at(0).at(0).toInt(), 3);
    EXPECT_TRUE(g.grid->Column(3).Selected());
    g.grid->Column(3).SetSelected(false);
    EXPECT_FALSE(g.grid->Column(3).Selected());
}

TEST(DataGridColumns, FrozenColumnsStandInTheirOwnPane)
{
    BoundGrid g(60);
    for (int c = 0; c < 5; ++c)
        g.grid->Column(c).SetWidth(2880);
    g.grid->Column(3).SetPosition(0);  // display order: 3 0 1 2 4
    QTableView* f = g.grid->FrozenView();
    QTableView* v = g.grid->View();
    // No frozen column: the main view shows the row selectors, and holds
    // the rows shown (and one more), not all 60.
    EXPECT_GT(v->verticalHeader()->count(), g.grid->VisibleRows());
    EXPECT_LE(v->verticalHeader()->count(), g.grid->VisibleRows() + 2);
    EXPECT_EQ(g.grid->RowSelectors(), v->verticalHeader());
    g.grid->Scroll(0, 5);
    g.grid->SetSplitterPos(2);
    EXPECT_EQ(g.grid->SplitterPos(), 2);
    // The pane holds the rows shown (and one more), not all 60.
    EXPECT_GT(f->verticalHeader()->count(), g.grid->VisibleRows());
    EXPECT_LE(f->verticalHeader()->count(), g.grid->VisibleRows() + 2);
    EXPECT_EQ(g.grid->RowSelectors(), f->verticalHeader());
    EXPECT_EQ(g.grid->ShownRows()->First(), 5);  // the rows stay where they were
    EXPECT_EQ(f->indexAt(QPoint(2, 2)).data().toString(), g.model()->Text(5, 3));
    g.grid->Scroll(0, -5);
    // The pane's current cell is the grid's.
    EXPECT_EQ(f->currentIndex(), v->currentIndex());
    EXPECT_EQ(g.grid->ShownRows()->MapToSource(f->currentIndex()), g.model()->index(g.grid->Row(), g.grid->Col()));
    for (int c = 0; c < 5; ++c) {
        const bool frozen = c == 3 || c == 0;
        EXPECT_EQ(f->isColumnHidden(c), !frozen) << c;
        EXPECT_EQ(v->isColumnHidden(c), frozen) << c;
    }
    EXPECT_EQ(f->horizontalHeader()->visualIndex(3), 0);
    // Scrolling moves the other columns only.
    g.grid->Scroll(1, 0);
    EXPECT_EQ(g.grid->LeftCol(), 2);
    g.grid->Scroll(-99, 3);
    EXPECT_EQ(g.grid->LeftCol(), 1);
    EXPECT_EQ(g.grid->FirstRow(), g.grid->RowBookmark(3));
    EXPECT_EQ(g.grid->ShownRows()->First(), 3);

    // The arrow keys cross from the frozen columns to the others and back.
    g.grid->SetCol(0);  // last frozen column (display order 3 0 | 1 2 4)
    QTest::keyClick(f, Qt::Key_Right);
    EXPECT_EQ(g.grid->Col(), 1);
    QTest::keyClick(v, Qt::Key_Left);
    EXPECT_EQ(g.grid->Col(), 0);

    // A row selector of the frozen view selects its row.
    QHeaderView* selectors = g.grid->RowSelectors();
    QTest::mouseClick(selectors->viewport(), Qt::LeftButton, {}, QPoint(4, g.grid->RowTop(5) + 3));
    ASSERT_EQ(g.grid->SelBookmarkCount(), 1);
    EXPECT_EQ(g.grid->SelBookmark(0), g.grid->RowBookmark(5));

    g.grid->Scroll(0, 2);
    ASSERT_EQ(g.grid->FirstRow(), g.grid->RowBookmark(2));
    g.grid->SetSplitterPos(0);
    for (int c = 0; c < 5; ++c)
        EXPECT_FALSE(v->isColumnHidden(c)) << c;
    EXPECT_TRUE(f->isHidden());
    EXPECT_EQ(g.grid->FirstRow(), g.grid->RowBookmark(2));
    EXPECT_EQ(g.grid->Row(), 5);
    // Frozen again: the columns take their places in the frozen view again.
    g.grid->SetSplitterPos(1);
    EXPECT_FALSE(f->isColumnHidden(3));
    EXPECT_TRUE(f->isColumnHidden(0));
    EXPECT_TRUE(v->isColumnHidden(3));
    EXPECT_EQ(f->columnWidth(3), v->columnWidth(1));
}

// The frozen pane of a large grid holds only the rows shown, yet clicks,
// keys, the wheel and edits in it act on the rows of the whole set, with
// none, one or two columns frozen.
TEST(DataGridColumns, FrozenPaneActsOnTheWholeSetFarDown)
{
    BoundGrid g(5000);
    QTableView* v = g.grid->View();
    QTableView* f = g.grid->FrozenView();
    const int name = g.grid->ColumnIndexOf("Name");
    for (int frozen : {0, 1, 2}) {
        SCOPED_TRACE(frozen);
        g.grid->SetSplitterPos(frozen);
        QTableView* pane = frozen > 0 ? f : v;  // where the Name column is shown
        ASSERT_EQ(v->isColumnHidden(name), frozen > 0);
        EXPECT_LE(v->verticalHeader()->count(), g.grid->VisibleRows() + 2);

        // Far down: the frozen cells stand beside the rows they belong to.
        g.grid->SetFirstRow(g.grid->RowBookmark(4000));
        g.paint();
        ASSERT_EQ(g.grid->FirstRow(), g.grid->RowBookmark(4000));
        const int x = pane->columnViewportPosition(name) + 2;
        for (int r = 4000; r < 4000 + g.grid->VisibleRows(); ++r)
            EXPECT_EQ(pane->indexAt(QPoint(x, g.grid->RowTop(r) + 2)).data().toString(), g.model()->Text(r, name)) << r;

        // A click on a frozen cell makes its row current; the hit test and
        // the row selectors tell the same rows.
        const QPoint at = pane->viewport()->mapFrom(g.grid.get(), g.grid->ShowCell(4003, name).center());
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(g.grid->Row(), 4003);
        EXPECT_EQ(g.grid->Col(), name);
        EXPECT_EQ(g.rs()->Value("Name").toString(), "Card 04004");
        const QPoint inGrid = pane->viewport()->mapTo(g.grid.get(), at);
        const DataGrid::Hit hit = g.grid->HitTestPixels(inGrid);
        EXPECT_EQ(hit.part, DataGrid::HitCell);
        EXPECT_EQ(hit.row, 4003);
        EXPECT_EQ(hit.column, name);
        QHeaderView* selectors = g.grid->RowSelectors();
        QTest::mouseClick(selectors->viewport(), Qt::LeftButton, {}, QPoint(4, g.grid->RowTop(4005) + 3));
        ASSERT_EQ(g.grid->SelBookmarkCount(), 1);
        EXPECT_EQ(g.grid->SelBookmark(0), g.grid->RowBookmark(4005));
        g.grid->SelBookmarksClear();

        // Keys move over the whole set, as the main view's do.
        g.grid->SetCol(name);
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_Down);
        EXPECT_EQ(g.grid->Row(), 4006);
        QTest::keyClick(pane, Qt::Key_Up);
        QTest::keyClick(pane, Qt::Key_Up);
        EXPECT_EQ(g.grid->Row(), 4004);
        QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(g.grid->Row(), 4999);
        g.paint();
        EXPECT_EQ(pane->indexAt(QPoint(x, g.grid->RowTop(4999) + 2)).data().toString(), "Card 05000");
        QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(g.grid->Row(), 0);
        EXPECT_EQ(g.grid->FirstRow(), g.grid->RowBookmark(0));
        // A page down from the first row goes to the row a page below its top.
        const int page = g.grid->ShownRows()->First() + v->rowAt(v->viewport()->height());
        QTest::keyClick(pane, Qt::Key_PageDown);
        EXPECT_EQ(g.grid->Row(), page);
        QTest::keyClick(pane, Qt::Key_PageUp);
        EXPECT_EQ(g.grid->Row(), 0);
        EXPECT_EQ(g.grid->Col(), name);

        // The wheel over the pane scrolls the rows.
        const int before = g.grid->RowScrollBar()->value();
        QWheelEvent wheel(QPointF(x, 5), pane->viewport()->mapToGlobal(QPointF(x, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane->viewport(), &wheel);
        EXPECT_GT(g.grid->RowScrollBar()->value(), before);
        if (frozen > 0) {
            EXPECT_EQ(g.grid->ShownRows()->First(), g.grid->RowScrollBar()->value());
        }
    }

    // A taller grid or lower rows: the pane holds the rows shown then.
    g.grid->SetSplitterPos(1);
    g.grid->SetFirstRow(g.grid->RowBookmark(3000));
    for (const auto& [height, twips] : {std::pair{800, 300.0}, std::pair{800, 150.0}, std::pair{300, 150.0}}) {
        g.grid->resize(600, height);
        g.grid->SetRowHeight(twips);
        g.paint();
        const int shown = g.grid->VisibleRows();
        EXPECT_EQ(g.grid->ShownRows()->First(), g.grid->RowScrollBar()->value()) << height << " " << twips;
        EXPECT_GT(f->verticalHeader()->count(), shown) << height << " " << twips;
        EXPECT_LE(f->verticalHeader()->count(), shown + 2) << height << " " << twips;
        const int lastShown = g.grid->RowScrollBar()->value() + shown - 1;
        EXPECT_EQ(f->indexAt(QPoint(2, g.grid->RowTop(lastShown) + 2)).data().toString(), g.model()->Text(lastShown, name));
        // The rows' scroll bar stands beside the rows, inside the grid.
        const QRect rowsArea(v->viewport()->mapTo(g.grid.get(), QPoint(0, 0)), v->viewport()->size());
        const QRect bar(g.grid->RowScrollBar()->mapTo(g.grid.get(), QPoint(0, 0)), g.grid->RowScrollBar()->size());
        EXPECT_EQ(bar.top(), rowsArea.top()) << height << " " << twips;
        EXPECT_EQ(bar.height(), rowsArea.height()) << height << " " << twips;
        EXPECT_GE(bar.left(), rowsArea.right()) << height << " " << twips;
        EXPECT_TRUE(g.grid->rect().contains(bar)) << height << " " << twips;
    }
    g.grid->resize(600, 400);

    // Typing into a frozen cell far down stores it in that row; an edit left
    // open while the rows scroll away is stored, not lost.
    g.grid->SetSplitterPos(1);
    g.grid->SetCurrentBookmark(g.grid->RowBookmark(4200));
    g.grid->SetCol(name);
    f->setFocus();
    QTest::keyClick(f, Qt::Key_Z);
    ASSERT_TRUE(g.grid->DataChanged());
    QTest::keyClicks(g.grid->ActiveCellEditor(), "ap");
    QTest::keyClick(g.grid->ActiveCellEditor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(g.grid->DataChanged());
    EXPECT_EQ(g.stored("SELECT Count(*) FROM Cards WHERE Name = 'zap'").toInt(), 1);
    EXPECT_EQ(g.model()->Text(4200, name), "zap");
    // Backtab in the editor of the top row shown stores it and goes on to
    // the row above, which the pane did not hold: to its last cell, in the
    // scrolling pane (Tab and Backtab go over the columns of both panes).
    g.grid->SetFirstRow(g.grid->RowBookmark(4200));
    ASSERT_EQ(g.grid->ShownRows()->First(), 4200);
    QTest::keyClick(f, Qt::Key_Y);
    ASSERT_TRUE(g.grid->DataChanged());
    QTest::keyClick(g.grid->ActiveCellEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(g.model()->Text(4200, name), "y");
    EXPECT_EQ(g.grid->Row(), 4199);
    EXPECT_EQ(g.grid->Col(), g.grid->ColumnAtPosition(g.grid->Cols() - 1));
    EXPECT_EQ(g.grid->FirstRow(), g.grid->RowBookmark(4199));
    g.grid->CancelEdit();
    // In either pane (the main view holds only the rows in sight too).
    const int edition = g.grid->ColumnIndexOf("Edition");
    for (const auto& [pane, column, row] : {std::tuple{f, name, 4201}, std::tuple{v, edition, 4202}}) {
        g.grid->SetCurrentBookmark(g.grid->RowBookmark(row));
        g.grid->SetCol(column);
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_Z);
        ASSERT_TRUE(g.grid->DataChanged());
        QTest::keyClicks(g.grid->ActiveCellEditor(), "ip");
        g.grid->SetFirstRow(g.grid->RowBookmark(100));
        EXPECT_FALSE(g.grid->DataChanged());
        EXPECT_EQ(g.model()->Text(row, column), "zip");
    }
    EXPECT_EQ(g.stored("SELECT Count(*) FROM Cards WHERE Name = 'zip' OR Edition = 'zip'").toInt(), 2);
}

TEST(DataGridLook, RowColoursFontsAndRowHeight)
{
    BoundGrid g(4);
    colourRows(g);
    auto color = [&](int row, int role) { return g.model()->data(g.model()->index(row, 1), role).value<QColor>(); };
    EXPECT_EQ(color(0, Qt::ForegroundRole), QColor(255, 0, 0));
    EXPECT_EQ(color(2, Qt::BackgroundRole), QColor(255, 255, 200));
    EXPECT_EQ(color(1, Qt::ForegroundRole), QColor(0, 0, 128));
    EXPECT_EQ(color(3, Qt::BackgroundRole), QColor(200, 255, 255));

    QFont nameFont(QStringLiteral("Courier"), 13);
    g.grid->AddStyleSet("NameStyle", nameFont);
    EXPECT_EQ(g.grid->StyleSetCount(), 1);
    g.grid->Column(0).SetStyleSet("NameStyle");
    const QFont shown = g.model()->data(g.model()->index(0, 0), Qt::FontRole).value<QFont>();
    EXPECT_EQ(shown.family(), nameFont.family());
    EXPECT_EQ(shown.pointSize(), 13);
    EXPECT_FALSE(g.model()->data(g.model()->index(0, 1), Qt::FontRole).isValid());
    EXPECT_EQ(errorOf([&] { g.grid->SetStyleSetFont("CostStyle", nameFont); }), vberr::ItemNotFound);

    QFont gridFont(QStringLiteral("Arial"), 9);
    g.grid->SetGridFont(gridFont);
    EXPECT_EQ(g.grid->GridFont().pointSize(), 9);

    g.grid->SetRowHeight(300);
    EXPECT_NEAR(g.grid->RowHeight(), 300, vb::PixelsToTwips(1, g.grid->logicalDpiY()));
    EXPECT_EQ(g.grid->FrozenView()->verticalHeader()->defaultSectionSize(), g.grid->View()->verticalHeader()->defaultSectionSize());

    g.grid->SetForeColor(vb::RGB(0, 0, 255));
    EXPECT_EQ(g.grid->View()->palette().color(QPalette::Text), QColor(0, 0, 255));
}

// The grid paints a cell of text itself, its text laid out once and kept,
// and it must look just as the style paints it: the same pixels as the
// style's own painting of every cell but the current one (framed by the
// grid). Cases: row colours, a selected row, a column's own font, right
// alignment, a text cut short with the ellipsis; and again once the texts
// are kept, after a column grew and shrank (a cut kept for another width
// must not be shown) and after a font changed.
TEST(DataGridLook, CellsArePaintedAsTheStylePaintsThem)
{
    BoundGrid g(12);
    colourRows(g);
    g.grid->SelBookmarkAdd(g.rs()->BookmarkAt(3));
    QFont bold = g.grid->GridFont();
    bold.setBold(true);
    g.grid->AddStyleSet("Bold", bold);
    g.grid->Column(1).SetStyleSet("Bold");
    g.grid->Column(3).SetAlignment(int(ColumnAlignment::Right));
    QTableView* view = g.grid->View();
    const int name = 0;
    const auto compare = [&](const char* when) {
        SCOPED_TRACE(when);
        g.paint();
        const QImage ours = view->viewport()->grab().toImage();
        QStyledItemDelegate plain;
        QAbstractItemDelegate* own = view->itemDelegate();
        view->setItemDelegate(&plain);
        const QImage theirs = view->viewport()->grab().toImage();
        view->setItemDelegate(own);
        ASSERT_EQ(ours.size(), theirs.size());
        const QRect current = view->visualRect(view->currentIndex());
        int differ = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x)
                if (!current.contains(x, y) && ours.pixel(x, y) != theirs.pixel(x, y))
                    ++differ;
        EXPECT_EQ(differ, 0);
    };
    // Names cut short ("Card 000..."), then whole, then cut again.
    view->setColumnWidth(name, 40);
    compare("first paint");
    compare("texts kept");
    view->setColumnWidth(name, 160);
    compare("column grown");
    view->setColumnWidth(name, 52);
    compare("column shrunk");
    bold.setItalic(true);
    g.grid->SetStyleSetFont("Bold", bold);
    compare("font changed");
}

TEST(DataGridPoints, HitTestTellsHeaderCellAndSelector)
{
    BoundGrid g(10);
    g.grid->SetCaption("deck.mdb");
    QTableView* v = g.grid->View();
    auto twips = [&](QPoint p) {
        return std::make_pair(p.x() * g.grid->TwipsPerPixelX(), p.y() * g.grid->TwipsPerPixelY());
    };
    auto hit = [&](QWidget* w, QPoint p) {
        const auto [x, y] = twips(w->mapTo(g.grid.get(), p));
        return g.grid->HitTest(x, y);
    };
    const QRect cell = v->visualRect(g.shown(2, 1));
    DataGrid::Hit h = hit(v->viewport(), cell.center());
    EXPECT_EQ(h.part, DataGrid::HitCell);
    EXPECT_EQ(h.row, 2);
    EXPECT_EQ(h.column, 1);
    h = hit(v->horizontalHeader()->viewport(), QPoint(v->horizontalHeader()->sectionViewportPosition(1) + 4, 4));
    EXPECT_EQ(h.part, DataGrid::HitColumnHeader);
    EXPECT_EQ(h.column, 1);
    QHeaderView* sel = g.grid->RowSelectors();
    h = hit(sel->viewport(), QPoint(3, sel->sectionViewportPosition(4) + 3));
    EXPECT_EQ(h.part, DataGrid::HitRowSelector);
    EXPECT_EQ(h.row, 4);

    // Making the cell under a point current; the column's edges in twips.
    const auto [x, y] = twips(v->viewport()->mapTo(g.grid.get(), cell.center()));
    g.grid->MakeCurrentAt(x, y);
    EXPECT_EQ(g.grid->Row(), 2);
    EXPECT_EQ(g.grid->Col(), 1);
    const double left = g.grid->Column(1).Left();
    EXPECT_LT(left, x);
    EXPECT_GT(left + g.grid->Column(1).Width(), x);
}

TEST(DataGridEvents, KeysReachHandlersWhichMayConsumeThem)
{
    BoundGrid g(5);
    int lastDown = -1, lastShift = -1, lastPress = -1;
    int presses = 0;
    g.grid->SetKeyDown([&](int key, int shift) {
        lastDown = key;
        lastShift = shift;
        return key == 46 && shift == 1 ? 0 : key;  // Shift+Del taken by the handler
    });
    g.grid->SetKeyPress([&](int ascii) {
        lastPress = ascii;
        ++presses;
        return ascii == '+' ? 0 : ascii;
    });
    g.grid->SetGridFocus();
    QTest::keyClick(g.grid->View(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(lastDown, 40);
    EXPECT_EQ(lastShift, 1);
    QTest::keyClick(g.grid->View(), Qt::Key_Plus);
    EXPECT_EQ(lastPress, '+');
    EXPECT_FALSE(g.grid->DataChanged());  // consumed: no editor opened
    QTest::keyClick(g.grid->View(), Qt::Key_F6);
    EXPECT_EQ(lastDown, 117);

    // Typing opens the cell editor; each key is reported once; Enter stores.
    presses = 0;
    g.grid->SetCol(0);
    QTest::keyClick(g.grid->View(), Qt::Key_Z, Qt::NoModifier);
    EXPECT_EQ(presses, 1);
    ASSERT_TRUE(g.grid->DataChanged());
    ASSERT_TRUE(g.grid->ActiveCellEditor());
    QTest::keyClicks(g.grid->ActiveCellEditor(), "ap");
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(g.grid->Column(0).Text(), "zap");
    EXPECT_TRUE(g.grid->CommitEdit());
    EXPECT_FALSE(g.grid->DataChanged());
    EXPECT_EQ(g.stored("SELECT Count(*) FROM Cards WHERE Name = 'zap'").toInt(), 1);
}

TEST(DataGridEvents, MouseAndFocusEvents)
{
    BoundGrid g(5);
    QWidget other;
    QSignalSpy down(g.grid.get(), &DataGrid::MouseDown);
    QSignalSpy click(g.grid.get(), &DataGrid::Click);
    QSignalSpy dbl(g.grid.get(), &DataGrid::DblClick);
    QTableView* v = g.grid->View();
    const QPoint at = v->visualRect(g.shown(3, 2)).center();
    QTest::mouseClick(v->viewport(), Qt::RightButton, {}, at);
    ASSERT_EQ(down.count(), 1);
    EXPECT_EQ(down.at(0).at(0).toInt(), 2);  // right button
    const DataGrid::Hit hit = g.grid->HitTest(down.at(0).at(2).toDouble(), down.at(0).at(3).toDouble());
    EXPECT_EQ(hit.part, DataGrid::HitCell);
    EXPECT_EQ(hit.row, 3);
    EXPECT_EQ(hit.column, 2);
    EXPECT_EQ(click.count(), 0);
    g.grid->MoveFirst();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(click.count(), 1);
    EXPECT_EQ(g.grid->Row(), 3);
    EXPECT_FALSE(g.grid->DataChanged());
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dbl.count(), 1);
    EXPECT_FALSE(g.grid->DataChanged());
    // A click on the current cell opens its editor; nothing typed is no change.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
    EXPECT_NE(g.grid->ActiveCellEditor(), nullptr);
    EXPECT_FALSE(g.grid->DataChanged());
    QTest::keyClick(g.grid->ActiveCellEditor(), Qt::Key_7);
    EXPECT_TRUE(g.grid->DataChanged());
    g.grid->CancelEdit();
    EXPECT_EQ(g.grid->ActiveCellEditor(), nullptr);
    EXPECT_FALSE(g.grid->DataChanged());

    // A click on the button of a button-style cell raises BtnClick.
    QSignalSpy btn(g.grid.get(), &DataGrid::BtnClick);
    g.grid->Column(2).SetStyle(ColumnStyle::EditButton);
    g.grid->SetCol(2);
    const QRect cell = v->visualRect(g.shown(3, 2));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
    EXPECT_EQ(btn.count(), 1);
    EXPECT_FALSE(g.grid->DataChanged());

    // Focus into the grid and out of it.
    QLineEdit* edit = new QLineEdit(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    edit->setFocus();
    QApplication::processEvents();
    QSignalSpy got(g.grid.get(), &DataGrid::GotFocus);
    QSignalSpy lost(g.grid.get(), &DataGrid::LostFocus);
    QApplication::setActiveWindow(g.grid.get());
    g.grid->SetGridFocus();
    QApplication::processEvents();
    EXPECT_EQ(got.count(), 1);
    EXPECT_EQ(lost.count(), 0);
    QApplication::setActiveWindow(&other);
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(lost.count(), 1);
}
