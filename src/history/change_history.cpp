#include "history/change_history.h"

#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/services.h"
#include "db/db_paths.h"
#include "db/grid_slot.h"
#include "db/master_list.h"
#include "db/slot_database.h"
#include "maintenance/maintenance_common.h"
#include "platform/dao/dao_connection.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/text/caught.h"
#include "platform/text/line_ends.h"
#include "platform/text/vb_error.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

// A step of no more rows than this is applied without the progress box: it
// takes a moment.
constexpr size_t kRowsWithoutProgress = 2000;

// Which row of the file refused a step: named by its card where it has one.
QString rowOf(const QString& path, const dao::FileChanges& changes, size_t row, bool* there)
{
    const dao::FileChanges::Row& r = changes.Rows().at(row);
    const QString table = changes.Tables().at(qsizetype(r.Table));
    *there = false;
    QString name;
    try {
        DatabasePtr db = OpenDatabase(path, false, true);
        RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT * FROM [%1] WHERE rowid = ?").arg(table),
                                            RecordsetType::Snapshot, RecordsetOption::ReadOnly, {qlonglong(r.Rowid)});
        *there = !rs->Eof();
        const int at = rs->FieldIndex(QStringLiteral("Name"));
        if (*there && at >= 0)
            name = rs->Value(at).toString();
        else if (at >= 0)
            name = changes.StoredValue(row, at).toString();
        rs->Close();
        db->Close();
    } catch (const VbError&) {
        // Only the row's name is missing from the message, which still says
        // why the step was refused.
        TraceCaught("naming the row that refused a step");
    }
    return name.isEmpty() ? QStringLiteral("a row it changed") : QStringLiteral("the row of '%1'").arg(name);
}

// The progress of an undo of many rows: the box's text now and then, and
// its Cancel.
class UndoProgress {
public:
    UndoProgress(AppState& state, const QString& text) : state_(state), text_(text) {}
    bool operator()(size_t done, size_t total)
    {
        const int64_t now = SteadyNowMs(state_);
        if (shown_ < 0 || now - shown_ >= 40) {
            SetDialogBoxText(state_, text_ + CR + QString::number(done) + QStringLiteral(" of ") + QString::number(total));
            ProgressStep(state_);
            shown_ = now;
        }
        return DialogBoxCancelled(state_);
    }

private:
    AppState& state_;
    QString text_;
    int64_t shown_ = -1;
};

} // namespace

ChangeHistory::ChangeHistory(size_t roomBytes) : room_(roomBytes)
{
    dao::SetChangeSink(this, [this](dao::RecordedChanges&& step) { Keep(std::move(step)); }, roomBytes);
}

ChangeHistory::~ChangeHistory()
{
    dao::ClearChangeSink(this);
    for (File& f : files_) {
        for (Step& s : f.Undo)
            forget(s);
        for (Step& s : f.Redo)
            forget(s);
    }
}

QString ChangeHistory::KeyOf(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

ChangeHistory::File* ChangeHistory::find(const QString& key)
{
    for (File& f : files_)
        if (f.Key == key)
            return &f;
    return nullptr;
}

const ChangeHistory::File* ChangeHistory::find(const QString& key) const
{
    return const_cast<ChangeHistory*>(this)->find(key);
}

ChangeHistory::File& ChangeHistory::fileFor(const QString& path)
{
    const QString key = KeyOf(path);
    if (File* f = find(key))
        return *f;
    File f;
    f.Key = key;
    f.Name = fileNameOf(path);
    files_.push_back(std::move(f));
    return files_.back();
}

void ChangeHistory::forget(Step& s)
{
    for (Step::Replaced& r : s.Files)
        if (!r.Aside.isEmpty())
            RemoveDatabaseFiles(std::exchange(r.Aside, QString()));
    bytes_ -= std::min(bytes_, s.Bytes());
    s.Rows.reset();
}

void ChangeHistory::clearRedo(File& f)
{
    for (Step& s : f.Redo)
        forget(s);
    f.Redo.clear();
}

void ChangeHistory::push(File& f, Step step, bool undo)
{
    bytes_ += step.Bytes();
    (undo ? f.Undo : f.Redo).push_back(std::move(step));
}

void ChangeHistory::changed()
{
    if (OnChanged)
        OnChanged();
}

void ChangeHistory::endFile(const QString& key, const QString& notice)
{
    for (auto it = files_.begin(); it != files_.end(); ++it) {
        if (it->Key != key)
            continue;
        for (Step& s : it->Undo)
            forget(s);
        for (Step& s : it->Redo)
            forget(s);
        files_.erase(it);
        break;
    }
    if (!notice.isEmpty())
        notices_ << notice;
}

void ChangeHistory::bound(File& newest)
{
    while (int(newest.Undo.size()) > StepsPerFile) {
        forget(newest.Undo.front());
        newest.Undo.erase(newest.Undo.begin());
        newest.Dropped = true;
    }
    // The oldest steps of all the files go first, then what can be redone.
    while (bytes_ > room_) {
        File* oldest = nullptr;
        for (File& f : files_)
            if (!f.Undo.empty() && (!oldest || f.Undo.front().Order < oldest->Undo.front().Order))
                oldest = &f;
        if (oldest) {
            forget(oldest->Undo.front());
            oldest->Undo.erase(oldest->Undo.begin());
            oldest->Dropped = true;
            continue;
        }
        for (File& f : files_)
            clearRedo(f);
        break;
    }
}

void ChangeHistory::Keep(dao::RecordedChanges&& step)
{
    ++order_;
    for (std::shared_ptr<dao::FileChanges>& changes : step.Files) {
        File& f = fileFor(changes->Path);
        if (!changes->Incomplete.isEmpty()) {
            // Undoing what came before it would undo around it.
            endFile(f.Key, QStringLiteral("%1 cannot be undone in %2: %3. The changes made to %2 before it cannot be "
                                          "undone either.")
                               .arg(step.Name, f.Name, changes->Incomplete));
            continue;
        }
        clearRedo(f);
        push(f, {step.Name, order_, std::move(changes), {}, std::nullopt}, true);
        bound(f);
    }
    changed();
}

void ChangeHistory::KeepReplacement(const QString& name, const std::vector<ReplacedFile>& files,
                                    std::optional<EditionTable> editionsBefore)
{
    if (files.empty())
        return;
    Step step{name, ++order_, nullptr, {}, std::move(editionsBefore)};
    for (const ReplacedFile& r : files)
        step.Files.push_back({r.Path, r.Aside, DaoConnection::identityOf(r.Path)});
    File& f = fileFor(files.front().Path);
    clearRedo(f);
    push(f, std::move(step), true);
    bound(f);
    changed();
}

QString ChangeHistory::UndoName(const QString& path) const
{
    const File* f = find(KeyOf(path));
    return f && !f->Undo.empty() ? f->Undo.back().Name : QString();
}

QString ChangeHistory::RedoName(const QString& path) const
{
    const File* f = find(KeyOf(path));
    return f && !f->Redo.empty() ? f->Redo.back().Name : QString();
}

bool ChangeHistory::Undoable(const QString& path) const
{
    const File* f = find(KeyOf(path));
    return f && (!f->Undo.empty() || f->Dropped);
}

int ChangeHistory::Steps(const QString& path) const
{
    const File* f = find(KeyOf(path));
    return f ? int(f->Undo.size()) : 0;
}

QString ChangeHistory::End(const QString& path, const QString& what)
{
    const QString key = KeyOf(path);
    const File* f = find(key);
    if (!f || (f->Undo.empty() && f->Redo.empty() && !f->Dropped))
        return {};
    const QString notice = QStringLiteral("The changes made to %1 before the %2 can no longer be undone.").arg(f->Name, what);
    endFile(key, {});
    changed();
    return notice;
}

void ChangeHistory::KeepOpenOnly(const AppState& state)
{
    QStringList open;
    for (const QString& p : {state.Slots.Top().Path(), state.Slots.Bottom().Path(), state.Slots.Master().Path()})
        if (!p.isEmpty())
            open << KeyOf(p);
    bool any = false;
    for (size_t i = files_.size(); i-- > 0;)
        if (!open.contains(files_[i].Key)) {
            endFile(files_[i].Key, {});
            any = true;
        }
    if (any)
        changed();
}

QStringList ChangeHistory::TakeNotices() { return std::exchange(notices_, {}); }

Outcome ChangeHistory::Undo(AppState& state, const QString& path, CommandQuestions& questions)
{
    return apply(state, path, questions, true);
}

Outcome ChangeHistory::Redo(AppState& state, const QString& path, CommandQuestions& questions)
{
    return apply(state, path, questions, false);
}

Outcome ChangeHistory::apply(AppState& state, const QString& path, CommandQuestions& questions, bool undo)
{
    File* f = find(KeyOf(path));
    if (!f)
        return Outcome::Finished();
    std::vector<Step>& from = undo ? f->Undo : f->Redo;
    if (from.empty()) {
        if (undo && f->Dropped)
            return Outcome::RefusedBecause(
                QStringLiteral("The earlier changes to %1 can no longer be undone: the history keeps the last %2 "
                               "changes of each file, and at most %3 MB of them for all files.")
                    .arg(f->Name)
                    .arg(StepsPerFile)
                    .arg(double(room_) / (1 << 20), 0, 'f', room_ >= (1 << 20) ? 0 : 2),
                msgstyle::Information);
        return Outcome::Finished();
    }
    if (from.back().Rows == nullptr)
        return swapFiles(state, *f, undo, questions);
    Step& s = from.back();
    const QString name = s.Name;
    const QString verb = undo ? QStringLiteral("undone") : QStringLiteral("redone");
    // The step changed one file: another one at the path is not it.
    const DaoConnection::Identity now = DaoConnection::identityOf(path);
    if (now.Known && (now.Device != s.Rows->Device || now.Inode != s.Rows->Inode)) {
        const QString why = QStringLiteral("%1 cannot be %2: %3 is no longer the file it changed (another program "
                                           "removed or replaced it). Nothing was %2, and its earlier changes can no "
                                           "longer be undone.")
                                .arg(name, verb, f->Name);
        endFile(f->Key, {});
        changed();
        return Outcome::RefusedBecause(why, msgstyle::Exclamation);
    }
    // A step of many rows shows the progress box, with Cancel.
    const QString text = (undo ? QStringLiteral("Undoing ") : QStringLiteral("Redoing ")) + name + QStringLiteral("...");
    const bool shown = s.Rows->Rows().size() > kRowsWithoutProgress;
    if (shown)
        ShowDialogBox(state, text, -1, -1);
    auto unload = qScopeGuard([&] {
        if (shown)
            UnloadDialogBox(state);
    });
    dao::Inverted done;
    try {
        // A file kept read-only for the run takes no inverse either.
        DatabasePtr db = OpenDatabaseIf(path, [](const Database& file) {
            if (!file.ReadOnlyReason().isEmpty())
                throw VbError(vberr::ReadOnlyObject, file.ReadOnlyReason());
        });
        UndoProgress progress(state, text);
        done = shown ? dao::ApplyInverse(db, *s.Rows, progress) : dao::ApplyInverse(db, *s.Rows);
        db->Close();
    } catch (const VbError& e) {
        return Outcome::FailedWith((undo ? QStringLiteral("Undo Error") : QStringLiteral("Redo Error")) + CR +
                                       e.description() + CR + QStringLiteral("Nothing was ") + verb + QLatin1Char('.'),
                                   e.number());
    }
    if (done.Stopped)
        return Outcome::Stopped();
    if (done.Conflict) {
        bool there = false;
        const QString row = rowOf(path, *s.Rows, done.ConflictRow, &there);
        const dao::FileChanges::Op op = s.Rows->Rows().at(done.ConflictRow).What;
        const QString what = op == dao::FileChanges::Op::Delete
                                 ? QStringLiteral("another row now stands where %1 was").arg(row)
                                 : there ? QStringLiteral("%1 was changed since").arg(row)
                                         : QStringLiteral("%1 was removed since").arg(row);
        return Outcome::RefusedBecause(QStringLiteral("%1 cannot be %2: in %3, %4 by another program. Nothing was %2.")
                                           .arg(name, verb, f->Name, what),
                                       msgstyle::Exclamation);
    }
    Step moved{name, ++order_, done.Inverse, {}, std::nullopt};
    forget(s);
    from.pop_back();
    if (!moved.Rows->Incomplete.isEmpty()) {
        // What the inverse changed could not be kept: nothing to go back to.
        if (undo)
            clearRedo(*f);
        else
            endFile(f->Key, {});
        notices_ << QStringLiteral("%1 was %2, but it cannot be %3: %4.")
                        .arg(name, verb, undo ? QStringLiteral("redone") : QStringLiteral("undone again"),
                             moved.Rows->Incomplete);
    } else {
        push(*f, std::move(moved), !undo);
        bound(*f);
    }
    changed();
    return Outcome::Finished();
}

Outcome ChangeHistory::swapFiles(AppState& state, File& f, bool undo, CommandQuestions& questions)
{
    std::vector<Step>& from = undo ? f.Undo : f.Redo;
    const Step& s = from.back();
    const QString verb = undo ? QStringLiteral("undone") : QStringLiteral("redone");
    // The files are those the step left, their other versions still kept.
    for (const Step::Replaced& r : s.Files)
        if ((!r.Aside.isEmpty() && !QFileInfo::exists(r.Aside)) || DaoConnection::identityOf(r.Path) != r.Now)
            return Outcome::RefusedBecause(QStringLiteral("%1 cannot be %2: %3 was replaced or removed since by another "
                                                          "program, or the file kept aside is gone. Nothing was %2.")
                                               .arg(s.Name, verb, fileNameOf(r.Path)),
                                           msgstyle::Exclamation);
    FileSwitch change;
    change.What = (undo ? QStringLiteral("Undo of ") : QStringLiteral("Redo of ")) + s.Name;
    for (const Step::Replaced& r : s.Files)
        change.Moves.push_back({r.Aside, r.Path});
    change.Editions = s.Editions;
    std::optional<EditionTable> editionsNow;
    if (s.Editions)
        editionsNow = EditionsOf(state);
    const FileSwitchEnd done = SwitchFiles(state, change, questions);
    if (!done.End.Done()) {
        Outcome told = done.End;
        told.Reason = (undo ? QStringLiteral("Undo Error") : QStringLiteral("Redo Error")) + CR + s.Name +
                      QStringLiteral(" cannot be ") + verb + QStringLiteral(".") + CR + told.Reason;
        // Files the journal names are the next start's: the step goes, and
        // its files are not removed.
        if (done.Pending) {
            from.pop_back();
            changed();
        }
        return told;
    }
    Step moved{s.Name, ++order_, nullptr, {}, std::move(editionsNow)};
    for (size_t i = 0; i < s.Files.size(); ++i)
        moved.Files.push_back({s.Files[i].Path, done.Kept[i], DaoConnection::identityOf(s.Files[i].Path)});
    // What was kept aside is in place now: nothing of it to remove.
    from.pop_back();
    push(f, std::move(moved), !undo);
    changed();
    return Outcome::Finished();
}

ChangeHistory& HistoryOf(AppState& state)
{
    if (!state.History)
        state.History = std::make_shared<ChangeHistory>();
    return *state.History;
}

ChangeHistory* HistoryIfAny(const AppState& state) { return state.History.get(); }

QString UndoTarget(const AppState& state, const GridSlot& active, bool redo)
{
    const ChangeHistory* h = HistoryIfAny(state);
    if (!h)
        return {};
    auto offers = [&](const QString& path) { return !path.isEmpty() && (redo ? h->Redoable(path) : h->Undoable(path)); };
    if (offers(active.Path()))
        return active.Path();
    const QString& master = state.Slots.Master().Path();
    const bool shown = SamePath(master, state.Slots.Top().Path()) || SamePath(master, state.Slots.Bottom().Path());
    if (!shown && offers(master))
        return master;
    return {};
}
