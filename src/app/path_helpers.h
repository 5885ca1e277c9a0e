#pragma once

#include <QString>

// True when the path names an existing ordinary file (not a folder). The path
// is taken literally: "*" and "?" are characters of a name, not a pattern.
bool FileExists(const QString& path);

// The part of a path after its last folder separator ("/" or "\") or after
// a drive's colon ("C:deck.mdb"); the whole path when it has none; "" for a
// path of blanks or one ending in a separator.
QString GetFileName(const QString& path);

// The part of a path before its last separator ("/" or "\"), without that
// separator: "C:\cards\deck.mdb" gives "C:\cards", "C:\deck.mdb" gives "C:".
// A file directly in the root "/" gives "/"; "\deck.mdb" and a path without
// a separator give "" (no folder).
QString GetDirectory(const QString& path);
