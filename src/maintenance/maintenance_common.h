#pragma once

#include "app/database_kinds.h"
#include "app/outcome.h"
#include "platform/dao/dao_connection.h"

#include <QString>
#include <cstdint>

struct AppState;
class CommandQuestions;

// Shared pieces of the database tools (combine, copy, compact, rulings import).

// The progress box's text and the window system's turn, at most every few
// milliseconds so that a long run does not spend its time repainting; the
// Cancel button still answers at once.
class ProgressTicker {
public:
    explicit ProgressTicker(AppState& state);
    // Shows text (when the interval has passed or force is set) and gives the
    // progress box a turn; true when the user asked to stop.
    bool Tick(const QString& text, bool force = false);
    // The same with the text made only when it is shown.
    template <class MakeText>
    bool TickWith(MakeText&& make)
    {
        if (due())
            return Tick(make(), true);
        return cancelled();
    }

private:
    bool due() const;
    bool cancelled() const;
    int64_t now() const;
    AppState& state_;
    int64_t shown_ = -1;  // when the text was last shown (-1: not yet)
};

// Refreshes every grid that shows the file at path (its rows and count).
void RefreshGridsShowing(AppState& state, const QString& path, CommandQuestions& questions);

// A name for a temporary file of this process in folder, made from base:
// this process's number before its extension ("deck.mdb.tmp" gives
// "deck.mdb.<pid>.tmp"). The files of such names that runs no longer running
// left there (a kill, a power cut) are removed first, with the engine's files
// beside them; a file of a program that runs is never touched.
QString FreeTemporaryName(const QString& folder, const QString& base);

// A temporary name of this process (FreeTemporaryName) for a file that is
// to take target's place: beside the file target names (through symbolic
// links, FileNamedBy), its name followed by suffix.
QString TemporaryBeside(const QString& target, const QString& suffix = QStringLiteral(".tmp"));

// Why a file is not to be replaced now: another program (or a handle of
// this one a command does not close, a grid) holds the file `named` gives
// (through symbolic links) open: its log and shared memory are that
// program's too, and it would go on writing a file nobody sees. "" when
// nothing else holds it.
QString HeldElsewhereRefusal(const QString& named);

// A file as a command found it before it works on it by its name: the file
// the name gives (its device and inode) and what it holds.
struct FileAsFound {
    DaoConnection::Identity Where;
    DaoConnection::ContentStamp Content;
};
FileAsFound FindFileAsItIs(const QString& path);
// What became of it since: "" when the path still names that file as it
// was; else the sentence that says so ("The file '...' was replaced: another
// program put another file in its place while <doing>."; "... is no longer
// there ..."; "... was written over ...").
QString WhatBecameOf(const FileAsFound& found, const QString& path, const QString& doing);

// Puts the finished file temp in place of target in one step (rename over
// it); target's journal files go first. The file replaced is the one target
// names: a symbolic link stays, and the file it names is replaced (temp is
// made beside that file, TemporaryBeside). A database file is first made to
// stand alone (its log folded in whole, MakeStandAlone): false, with why
// (the disk is full), when it cannot be, when another program holds target
// open (its log is that program's too), or when the rename fails; temp is
// then left as it is for the caller to remove.
bool ReplaceFileWith(const QString& temp, const QString& target, QString* error = nullptr);

// The kind of an existing file, or why it has none.
struct CardFileKindFound {
    DatabaseKind Kind = DatabaseKind::None;
    Outcome End; // Done with a kind; Refused otherwise
};

// The kind of the existing file at path. A file that is no card database
// (a text file, a truncated or damaged file, another program's database)
// gives DatabaseKind::None, refused with "<path> is not a card database or
// is damaged." and the cause when known (the engine's error on opening it);
// a file the layer refuses, with the layer's own reason; a file of a kind
// whose fields are not of the program's types (ForeignFieldTypes), refused
// with that reason (the kind given beside it).
CardFileKindFound CheckedCardFileKind(const QString& path);

// "<prefix> <number>" with the number in the runtime's form (a blank before a
// number that is not negative): ErrorWithNumber("Database Copy Error", 3022)
// gives "Database Copy Error  3022".
QString ErrorWithNumber(const QString& prefix, int number);
