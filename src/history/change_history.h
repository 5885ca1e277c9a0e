#pragma once

#include "app/outcome.h"
#include "maintenance/file_switch.h"
#include "platform/dao/change_log.h"
#include "platform/dao/dao_connection.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AppState;
class CommandQuestions;
class GridSlot;

// The undo history of the files the program holds open: per file, the steps
// of the commands that changed it in this run (newest last) and the steps
// undone that can be redone. A step is what one command changed, recorded as
// it wrote (dao::RecordedStep, platform/dao/change_log.h); undoing it applies
// its inverse in one transaction, and what that changed is the step Redo
// applies. The file itself holds nothing of it.
//
// What it cannot do, and says so:
// - a step whose rows another program changed since is refused, nothing
//   applied (the step stays, as do the steps before it);
// - it keeps StepsPerFile steps of a file and RoomBytes in all: the oldest
//   go first, and Undo past them gives a notice;
// - a step that could not be recorded whole (larger than the room) cannot
//   be undone, nor any step before it: the file's history ends there, with a
//   notice;
// - it ends when the file closes, and when a command replaces the file whole
//   (a repair, Save As over it), with a notice; a step that replaced files
//   whole (Import Card Data) is refused when another program replaced or
//   removed one of them since, or holds one open.
class ChangeHistory {
public:
    static constexpr int StepsPerFile = 100;
    static constexpr size_t RoomBytes = size_t(256) << 20;

    // Takes the steps of every command from now on (the change log's sink),
    // keeping at most `roomBytes` of them in memory.
    explicit ChangeHistory(size_t roomBytes = RoomBytes);
    // The sink let go; files kept aside for replacement steps removed.
    ~ChangeHistory();
    ChangeHistory(const ChangeHistory&) = delete;
    ChangeHistory& operator=(const ChangeHistory&) = delete;

    // A command's step, file by file (the sink calls it).
    void Keep(dao::RecordedChanges&& step);
    // A step that replaced files whole: each file at its path, with its
    // earlier version kept aside under a temporary name of ours (which the
    // history now owns; "" where there was no file), and the edition table
    // before the step when the step changed it. It is the step of the first
    // file. Undoing it puts the earlier files and table back together
    // (SwitchFiles, maintenance/file_switch.h), the later ones kept aside in
    // turn for Redo.
    struct ReplacedFile {
        QString Path;
        QString Aside;
    };
    void KeepReplacement(const QString& name, const std::vector<ReplacedFile>& files,
                         std::optional<EditionTable> editionsBefore = std::nullopt);

    // The name of the step Undo (Redo) of the file at path would apply; ""
    // when there is none.
    QString UndoName(const QString& path) const;
    QString RedoName(const QString& path) const;
    // Whether Undo of the file has something to do or to tell: a step, or
    // the notice that the older steps were dropped.
    bool Undoable(const QString& path) const;
    bool Redoable(const QString& path) const { return !RedoName(path).isEmpty(); }
    // How many steps of the file Undo can apply, and the bytes all take.
    int Steps(const QString& path) const;
    size_t Bytes() const { return bytes_; }

    // Applies the inverse of the file's last step (Redo: of the last step
    // undone) in one transaction, with the progress box; the grids are
    // refreshed by the caller. Refused with why when the file changed since
    // or is no longer the file the step changed.
    [[nodiscard]] Outcome Undo(AppState& state, const QString& path, CommandQuestions& questions);
    [[nodiscard]] Outcome Redo(AppState& state, const QString& path, CommandQuestions& questions);

    // Ends the history of the file (replaced whole by `what`): the notice
    // that its changes can no longer be undone, "" when it had none.
    QString End(const QString& path, const QString& what);
    // Ends the histories of the files that are no longer open in a grid or
    // as the master list.
    void KeepOpenOnly(const AppState& state);

    // Notices of histories that ended on their own (a step that could not
    // be recorded whole): each taken once, for the window to tell.
    QStringList TakeNotices();

    // Told after every change of what Undo and Redo offer.
    std::function<void()> OnChanged;

    // The key a file is kept under: its canonical path.
    static QString KeyOf(const QString& path);

private:
    struct Step {
        QString Name;
        uint64_t Order = 0;
        std::shared_ptr<dao::FileChanges> Rows;  // null for a replacement
        // A replacement: each file, its other version kept aside, and the
        // file the system names at its path after the step; the edition
        // table of the other side when the step changes it.
        struct Replaced {
            QString Path, Aside;
            DaoConnection::Identity Now;
        };
        std::vector<Replaced> Files;
        std::optional<EditionTable> Editions;
        size_t Bytes() const { return Rows ? Rows->Bytes() : 0; }
    };
    struct File {
        QString Key;
        QString Name;  // the file's name, for messages
        std::vector<Step> Undo;
        std::vector<Step> Redo;
        bool Dropped = false;  // older steps were dropped (the bound)
    };
    File* find(const QString& key);
    const File* find(const QString& key) const;
    File& fileFor(const QString& path);
    void push(File& f, Step step, bool undo);
    void forget(Step& s);
    void clearRedo(File& f);
    void endFile(const QString& key, const QString& notice);
    void bound(File& newest);
    void changed();
    Outcome apply(AppState& state, const QString& path, CommandQuestions& questions, bool undo);
    Outcome swapFiles(AppState& state, File& f, bool undo, CommandQuestions& questions);

    std::vector<File> files_;
    size_t room_ = RoomBytes;
    size_t bytes_ = 0;
    uint64_t order_ = 0;
    QStringList notices_;
};

// The program's history (made at the first call, which starts the
// recording).
ChangeHistory& HistoryOf(AppState& state);
// The history if it was made; null otherwise.
ChangeHistory* HistoryIfAny(const AppState& state);

// The file Edit > Undo (Redo) acts on: the active grid's file when it has
// a step (or a notice) to give, else the master list when no grid shows it
// and it has one; "" for none.
QString UndoTarget(const AppState& state, const GridSlot& active, bool redo);
