#include "db/master_list.h"

#include "app/app_state.h"
#include "db/quiet_close.h"
#include "db/slot_database.h"

#include <utility>

Outcome MasterList::Open(AppState& state, const QString& path, CommandQuestions& questions, DatabasePtr opened,
                         DatabaseKind kind)
{
    CloseHandles();
    path_ = path;
    if (path.isEmpty())
        return Outcome::Finished();
    SlotFile file;
    Outcome end = OpenSlotFile(state, path, std::move(opened), kind, file, questions);
    if (end.Done() && file.Cards->FieldName(0).compare(QLatin1String("Name"), Qt::CaseInsensitive) != 0) {
        CloseQuietly(file.Cards, "closing a file that is no master list");
        CloseQuietly(file.Db, "closing a file that is no master list");
        end = Outcome::FailedWith(QStringLiteral("Error opening ") + path + QStringLiteral(" as a Master Database"));
    }
    if (!end.Done()) {
        path_.clear();
        return end;
    }
    db_ = file.Db;
    table_ = file.Cards;
    return end;
}

void MasterList::CloseHandles()
{
    CloseQuietly(table_);
    CloseQuietly(db_);
}

void MasterList::Close()
{
    CloseHandles();
    path_.clear();
}

const MasterList& SlotState::Master() const
{
    if (!master_)
        master_ = std::make_shared<MasterList>();
    return *master_;
}

MasterList& SlotState::Master() { return const_cast<MasterList&>(std::as_const(*this).Master()); }
