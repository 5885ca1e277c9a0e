#include "db/grid_slot.h"

#include "app/app_state.h"
#include "app/array_index.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "db/grid_slot_file.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb_error.h"

#include <algorithm>
#include <limits>
#include <utility>

GridSlot::GridSlot(int grid) : grid_(grid) {}

DatabasePtr GridSlot::Database() const
{
    return file_.Handle && file_.Handle->IsOpen() ? file_.Handle : nullptr;
}

void GridSlot::SetCaption(const QString& caption) { emit captionChanged(caption); }

void GridSlot::FileReplaced()
{
    counted_ = false;
    sideboard_ = 0;
    sideboardError_.clear();
    countError_.clear();
    file_.Count = 0;
    emit fileChanged(Path());
}

void GridSlot::SetCount(int32_t count)
{
    counted_ = true;
    file_.Count = std::max<int32_t>(count, 0);
    countError_.clear();
    ShowCount();
}

void GridSlot::AddToCount(int32_t delta)
{
    file_.Count = std::max<int32_t>(file_.Count + delta, 0);
}

void GridSlot::CountFailed(const QString& error)
{
    counted_ = true;
    file_.Count = 0;
    countError_ = error;
    ShowCount();
}

void GridSlot::RowsChanged()
{
    counted_ = true;
    workOutSideboard();
    ShowCount();
}

void GridSlot::RowsCounted(int32_t count)
{
    file_.Count = std::max<int32_t>(count, 0);
    countError_.clear();
    RowsChanged();
}

void GridSlot::ShowCount()
{
    // A file just put in the slot shows no count before its cards are
    // counted (its first row becomes current before that).
    if (!counted_ && !Path().isEmpty())
        return;
    if (!countError_.isEmpty())
        emit countFailed(countError_);
    else if (!sideboardError_.isEmpty())
        emit countFailed(QStringLiteral("The sideboard total could not be worked out: ") + sideboardError_);
    else
        emit countChanged(Count(), SideboardText());
}

QString GridSlot::SideboardText() const
{
    return sideboardError_.isEmpty() ? QString::number(sideboard_) : QString();
}

void GridSlot::workOutSideboard()
{
    sideboard_ = 0;
    sideboardError_.clear();
    if (Kind() != DatabaseKind::Deck || Path().isEmpty())
        return;
    try {
        // The slot's handle; a file put in the slot without one is read on its own.
        const DatabasePtr db = Database();
        sideboard_ = SideboardTotalOf(db ? db : OpenDatabase(Path(), false, true));
    } catch (const VbError& e) {
        sideboardError_ = DbErrorText(e.number(), e.description());
    }
}

GridSlot& GridSlotOf(SlotState& s, int grid)
{
    return const_cast<GridSlot&>(GridSlotOf(std::as_const(s), grid));
}

const GridSlot& GridSlotOf(const SlotState& s, int grid)
{
    const int g = grid == 2 ? 2 : 1;
    std::shared_ptr<GridSlot>& slot = s.Grids[at(g)];
    if (!slot)
        slot = std::make_shared<GridSlot>(g);
    return *slot;
}

GridSlot& GridSlotOf(AppState& state, int grid) { return GridSlotOf(state.Slots, grid); }

const GridSlot& GridSlotOf(const AppState& state, int grid) { return GridSlotOf(state.Slots, grid); }

QString SlotPath(const SlotState& s, int slot)
{
    switch (slot) {
    case TopGrid:
    case BottomGrid:
        return GridSlotOf(s, slot).Path();
    case MasterDatabase:
        return s.MasterPath;
    case DefaultInventory:
        return s.DefaultInventoryPath;
    default:
        return {};
    }
}

QString& StoredGridPath(SlotState& s, int grid) { return GridFileOf(s, grid).Path; }

int32_t SideboardTotalOf(const DatabasePtr& db)
{
    RecordsetPtr rs = db->OpenRecordset(
        QStringLiteral("SELECT Sum(") + SideboardCopiesSql() + QStringLiteral(") AS [SideboardTotal] FROM Cards"),
        RecordsetType::Snapshot, RecordsetOption::ReadOnly);
    qint64 total = 0;
    if (!rs->Eof()) {
        const QVariant value = rs->Value(QStringLiteral("SideboardTotal"));
        if (!value.isNull())
            total = value.toLongLong();
    }
    rs->Close();
    return static_cast<int32_t>(
        std::clamp<qint64>(total, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
