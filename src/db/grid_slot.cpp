#include "db/grid_slot.h"

#include "app/app_state.h"
#include "app/array_index.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb_error.h"

#include <algorithm>
#include <limits>

GridSlot::GridSlot(AppState& state, int grid) : state_(state), grid_(grid) {}

QString GridSlot::Path() const { return state_.Slots.DBName[at(grid_)]; }

DatabaseKind GridSlot::Kind() const { return state_.Slots.DBKind[at(grid_)]; }

DatabasePtr GridSlot::Database() const
{
    const DatabasePtr& db = state_.Slots.DBHandle[at(grid_)];
    return db && db->IsOpen() ? db : nullptr;
}

int32_t GridSlot::Count() const { return state_.Slots.GridCardCount[at(grid_)]; }

void GridSlot::SetCaption(const QString& caption) { emit captionChanged(caption); }

void GridSlot::FileReplaced()
{
    sideboard_ = 0;
    sideboardError_.clear();
    countError_.clear();
    state_.Slots.GridCardCount[at(grid_)] = 0;
    emit fileChanged(Path());
}

void GridSlot::SetCount(int32_t count)
{
    state_.Slots.GridCardCount[at(grid_)] = std::max<int32_t>(count, 0);
    countError_.clear();
    ShowCount();
}

void GridSlot::AddToCount(int32_t delta)
{
    int32_t& n = state_.Slots.GridCardCount[at(grid_)];
    n = std::max<int32_t>(n + delta, 0);
}

void GridSlot::CountFailed(const QString& error)
{
    state_.Slots.GridCardCount[at(grid_)] = 0;
    countError_ = error;
    ShowCount();
}

void GridSlot::RowsChanged()
{
    workOutSideboard();
    ShowCount();
}

void GridSlot::RowsCounted(int32_t count)
{
    state_.Slots.GridCardCount[at(grid_)] = std::max<int32_t>(count, 0);
    countError_.clear();
    RowsChanged();
}

void GridSlot::ShowCount()
{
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

GridSlot& GridSlotOf(AppState& state, int grid)
{
    std::shared_ptr<GridSlot>& slot = state.Slots.Grids[at(grid == 2 ? 2 : 1)];
    if (!slot)
        slot = std::make_shared<GridSlot>(state, grid == 2 ? 2 : 1);
    return *slot;
}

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
