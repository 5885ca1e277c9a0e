#pragma once

#include "app/config_file.h"
#include "app/outcome.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

struct AppState;
class CommandQuestions;

// The edition table as the state holds it; the user editions in it are what
// the settings file keeps.
struct EditionTable {
    std::vector<EditionInfo> Defs;
    int Count = 0;
};
EditionTable EditionsOf(const AppState& state);

// Files closed wherever the program holds them (CloseDatabaseFile), and
// opened again where they were when this goes, however the command ends.
class FilesClosed {
public:
    FilesClosed(AppState& state, CommandQuestions& questions, const QStringList& paths);
    ~FilesClosed();
    FilesClosed(const FilesClosed&) = delete;
    FilesClosed& operator=(const FilesClosed&) = delete;

private:
    AppState& state_;
    CommandQuestions& questions_;
    std::vector<std::pair<QString, int16_t>> closed_;
};

// Files that take their names together, with the edition table that goes
// with them: the master list, the rulings and the language files an import
// of card data makes, put in place by the import and put back by its Undo
// and Redo.
struct FileSwitch {
    // The command, named in the notice of a switch the next start finishes.
    QString What;
    struct Move {
        QString File;  // the file that takes the name; "": the name is left with no file
        QString Name;  // the name it takes: through symbolic links, the file a link names
    };
    std::vector<Move> Moves;
    std::optional<EditionTable> Editions;  // saved to the settings file with the files
    // Whether the files the names had are kept for the caller (FileSwitchEnd::Kept);
    // false: they go before the switch ends.
    bool KeepReplaced = true;
};

struct FileSwitchEnd {
    Outcome End;
    // Per move, once the files are switched: where the file that had the
    // name is kept now (a temporary name of ours beside it, the caller's to
    // keep or remove); "" where there was none or KeepReplaced is false.
    std::vector<QString> Kept;
    // The switch stopped between its files and they could not all be given
    // back: the journal stays, and the files it names (the new ones, those
    // kept aside) are the next start's to put in place.
    bool Pending = false;
};

// Puts the files of the switch in place as one. The files are closed where
// the program holds them and opened again afterwards. Refused, nothing
// changed, when another program holds a file to be replaced; failed, nothing
// changed, when a file cannot be made to stand alone (its log folded in) or
// put on the disk (a failed sync is a failed switch). Each file that had a
// name keeps it as a second name of ours (a copy where the file system has
// none); the journal ("CardDataImport.pending" in the application folder:
// each file, the name it takes, where the file it replaces is kept, the
// edition table) is written before the first file takes its name, so a kill
// between them is finished by the next start (FinishFileSwitch, which also
// removes what was kept: nothing can undo the switch after a restart), and
// removed once the editions are saved. A
// rename that fails puts back those done before it. The edition table is
// saved to the settings file; a table that cannot be saved now is saved by
// the next start, told through questions.
FileSwitchEnd SwitchFiles(AppState& state, const FileSwitch& change, CommandQuestions& questions);

// A switch whose journal a kill or a failure left: the rest of its files put
// in place and its editions saved, at the start before any of the files is
// opened. Finished with a notice when there was one; Failed when it cannot be
// finished (it is tried again next time).
Outcome FinishFileSwitch(AppState& state);
