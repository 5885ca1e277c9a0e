#pragma once

#include <QString>
#include <QtGlobal>

// Writes three tab-separated text files into Folder:
//   master.txt     RowCount cards in the master list layout (same format as
//                  data/master.txt), every (Name, Edition) pair unique
//   inventory.txt  one row per tenth master row (at least one), in the
//                  inventory layout, each naming a card of master.txt
//   deck.txt       a 60-card deck in the deck layout, cards of master.txt
// The same Seed and RowCount always give the same bytes. Returns false and
// sets Error when a file cannot be written.
bool GenerateMasterFiles(quint64 Seed, int RowCount, const QString& Folder, QString* Error);
