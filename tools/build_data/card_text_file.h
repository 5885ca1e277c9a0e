#pragma once

#include "app/database_kinds.h"

#include <QList>
#include <QString>
#include <QStringList>


// The card lists of the source tree and of the benchmark generator as text:
// UTF-8, one row a line, fields separated by TAB. Lines starting with ";"
// and empty lines are skipped; the first other line names the fields, which
// must be the Cards fields of one database kind in table order (case
// ignored): that line tells the kind (master, language, inventory or deck).
struct CardTextFile {
    QString Path;
    DatabaseKind Kind = DatabaseKind::None;
    QStringList Fields;          // as in the kind's layout
    QList<QStringList> Rows;     // each with Fields.size() values
    QList<int> LineNumbers;      // 1-based line of each row
};

// Reads and checks the shape of a file (the header and the number of fields
// of each row). False with Error set ("<path>:<line>: <what>") on the first fault.
bool ReadCardTextFile(const QString& path, CardTextFile* out, QString* Error);

// Creates the card database Target of the file's kind and writes every row
// in one transaction. An empty field is stored as Null; other values go
// through the database layer's checks (type, range, length, the key). The
// first bad row stops the run: nothing is kept, Target does not exist
// afterwards and Error names the file, line, field and fault. Target must
// not exist yet.
bool WriteCardDatabase(const CardTextFile& file, const QString& Target, QString* Error);
// The same straight from a card text file read a line at a time, so that a
// list of millions of rows (the benchmarks') is never held whole.
bool WriteCardTextDatabase(const QString& path, const QString& Target, QString* Error);

// Builds the rulings database Target from a rulings text file. Every entry
// must name a card of the master list (CardNames, base names, case ignored),
// have a ruling text and appear once; otherwise nothing is kept and Error
// says which entry is at fault.
bool WriteRulingsDatabase(const QString& rulingsPath, const QStringList& CardNames,
                          const QString& Target, QString* Error);

// Replaces Target by a compacted, standalone copy of Built (no log file
// beside it) and removes Built. False with Error set when that fails;
// Target is then left as it was.
bool PublishDatabase(const QString& Built, const QString& Target, QString* Error);
