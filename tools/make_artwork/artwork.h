#pragma once

#include <QString>
#include <QStringList>

// Draws every built-in picture of the program into a data folder:
//   graphics/<name>.png   pictures the card view and the playtest table
//                         load by name (card frames, colour symbols,
//                         edition symbols, split cards, card backs)
//   template_<colour>.jpg proxy frame templates
//   msym-<edition>.gif    edition symbols printed on proxies
// Returns the relative paths written; an empty list means a write failed.
QStringList DrawAllArtwork(const QString& dataDir);
