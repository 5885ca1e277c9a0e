#include "db/grid_slot.h"

#include "db/quiet_close.h"
#include "app/app_state.h"
#include "app/array_index.h"
#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "db/db_paths.h"
#include "db/record_selection.h"
#include "platform/text/caught.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb_error.h"

#include <algorithm>
#include <limits>
#include <utility>

GridSlot::GridSlot(int grid) : grid_(grid), records_(std::make_unique<DataControl>())
{
    records_->setObjectName(QStringLiteral("CardData%1").arg(grid));
}

GridSlot::~GridSlot() = default;

DatabasePtr GridSlot::Database() const
{
    return file_.Handle && file_.Handle->IsOpen() ? file_.Handle : nullptr;
}

RecordsetPtr GridSlot::CurrentRecords() const
{
    const DatabasePtr db = records_->Database();
    if (!db || !db->IsOpen() || !SamePath(db->Name(), Path()) || !records_->RecordsetCurrent())
        return nullptr;
    return records_->Recordset();
}

void GridSlot::Adopt(DatabasePtr db, RecordsetPtr cards)
{
    file_.Handle = std::move(db);
    file_.CardsTable = std::move(cards);
    records_->SetDatabase(file_.Handle);
    file_.DataDatabaseName = Path();
    SetRecordSource(QStringLiteral("Cards"));
}

void GridSlot::Opened(DatabaseKind kind, const QString& caption, bool editable)
{
    file_.Kind = kind;
    file_.LastUpdated = QDateTime();
    emit captionChanged(caption);
    fileReplaced();
    emit permissionsChanged(editable);
}

void GridSlot::LetGo()
{
    StoreLastUpdated();
    file_.LastUpdated = QDateTime();
    CloseHandles();
}

void GridSlot::Close(bool byUser)
{
    try {
        records_->Close();
    } catch (...) {
        emit failed(QStringLiteral("Closing ") + file_.Path + QStringLiteral(" failed:\r") + CaughtText());
    }
    file_.QtyColumn = -1;
    LetGo();
    file_.Path.clear();
    file_.DataDatabaseName.clear();
    file_.RecordSource.clear();
    emit captionChanged(NoDatabaseCaption);
    fileReplaced();
    if (byUser)
        emit countChanged(0, QString());
    else
        ShowCount();
}

void GridSlot::CloseHandles()
{
    CloseQuietly(file_.CardsTable);
    CloseQuietly(file_.Handle);
}

void GridSlot::MarkChanged() { file_.LastUpdated = QDateTime::currentDateTime(); }

void GridSlot::StoreLastUpdated()
{
    // A handle kept from writing takes nothing; why was told when it turned so.
    if (file_.LastUpdated.isNull() || Kind() == DatabaseKind::Master || !file_.Handle || file_.Handle->ReadOnly())
        return;
    try {
        RecordsetPtr info = file_.Handle->OpenRecordset(QStringLiteral("Info"), RecordsetType::Table);
        if (info->RecordCount() > 0) {
            info->MoveFirst();
            info->Edit();
        } else {
            info->AddNew();
        }
        info->SetValue(QStringLiteral("DBLastUpdated"), file_.LastUpdated);
        info->Update();
        info->Close();
    } catch (...) {
        emit failed(QStringLiteral("The time of the last change of ") + file_.Path +
                     QStringLiteral(" could not be stored:\r") + CaughtText());
    }
}

void GridSlot::SetRecordSource(const QString& source)
{
    records_->SetRecordSource(source);
    // Anything but a plain table name is a query: guarded and watched.
    bool tableName = !source.trimmed().isEmpty();
    for (QChar ch : source.trimmed())
        tableName = tableName && (ch.isLetterOrNumber() || ch == QLatin1Char('_'));
    records_->SetRecordSourceOptions(tableName ? 0 : RecordsetOption::Untrusted);
    file_.RecordSource = source;
}

void GridSlot::Refresh() { records_->Refresh(); }

void GridSlot::Select(const QString& source, bool unfiltered)
{
    SetRecordSource(source);
    Refresh();
    file_.SelectionUnfiltered = unfiltered;
}

void GridSlot::fileReplaced()
{
    counted_ = false;
    sideboard_ = 0;
    sideboardError_.clear();
    countError_.clear();
    file_.Count = 0;
    emit fileChanged(Path(), Kind());
}

void GridSlot::EstimateCount(int32_t count) { file_.Count = std::max<int32_t>(count, 0); }

bool GridSlot::RecountRecordSource()
{
    if (!records_->Database() || records_->RecordSource().trimmed().isEmpty())
        return false;
    try {
        file_.Count = CountRecordSource(records_->Database(), Kind(), records_->RecordSource());
        return true;
    } catch (const VbError&) {
        return false;
    }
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

QString& StoredGridPath(SlotState& s, int grid) { return GridSlotOf(s, grid).StoredPath(); }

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
