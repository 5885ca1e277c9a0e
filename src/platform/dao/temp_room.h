#pragma once

#include <QString>
#include <QtGlobal>

// The temporary room of users' queries. A sort or a grouping that does not
// fit in memory goes to temporary files; a user's query that sorts by long
// values could fill the disk. The temporary files that statements of a
// user's query open (dao::InUserQuery on the thread that opens them) are
// counted together, and a write past the room fails with SQLITE_FULL: the
// statement stops, and its error names the cause (RaiseTempRoom).
namespace dao {

// The room grows with the keyset row limit (the "Query Row Limit" setting):
// DefaultTempRoom at its default, and never more than the free space of the
// temporary folder less TempRoomMargin.
constexpr qint64 DefaultTempRoom = 1024LL * 1024 * 1024;
constexpr qint64 TempRoomMargin = 512LL * 1024 * 1024;
qint64 TempRoomLimit();

// Makes the bound part of SQLite's default file layer (once; the handles
// opened before keep the one they have). Every opening of a card file calls
// it first.
void BoundTempRoom();

// Bytes the temporary files of users' queries hold now.
qint64 TempRoomInUse();

// Whether a write of a user's query was refused for room since the run
// began (the refusal is cleared when the next run begins).
bool TempRoomRefused();
void ClearTempRoomRefusal();
// The error of a statement stopped for room (3035, with the room named).
[[noreturn]] void RaiseTempRoom();

} // namespace dao
