#pragma once

#include "platform/dao/database.h"

#include <QtGlobal>

// Where an open file stands. Two values taken on the same open handle are
// equal only when nothing was committed to the file in between, through that
// handle or any other (a change to any table counts).
struct FileVersion {
    qint64 changes = -1;  // rows changed through the handle
    qint64 version = -1;  // the file's change counter; -1 when unknown

    bool Known() const { return version >= 0; }
    // Equal and known (an unknown state is never the same as another).
    bool Same(const FileVersion& other) const
    {
        return Known() && other.Known() && changes == other.changes && version == other.version;
    }
};

// The file's state now, as seen through db (a short read brings the change
// counter up to date with other handles' commits). Unknown inside a
// transaction and on a closed handle.
FileVersion CurrentFileVersion(const Database& db);
