#pragma once

#include "app/database_kinds.h"
#include "app/outcome.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

struct AppState;
class CommandQuestions;

// The data work of the Save As window (PrintHTML): the output file's
// extension, the HTML post-processing and the export into a new database.

// The three forms of the window.
enum SaveAsType : int { SaveAsHtml = 0, SaveAsText = 1, SaveAsDatabase = 2 };

// ToFile with the extension of the form: ".htm", ".txt" or ".mdb" in place of
// the old one, unless the old one already starts with it (".html" stays for
// HTML). A name without an extension, whose only "." is its first
// character, or whose last "." lies in a folder name is left as it is.
QString SaveAsFileName(const QString& toFile, int type);

// The date that replaces "__DATE__": month, day and four-digit year as
// "MM-dd-yyyy".
QString SaveAsDateText(const QDate& date);

// The template with every "__DATE__" replaced by the date. Only the template
// gets the date: a card's text that holds "__DATE__" stays as it is.
QString TemplateWithDate(const QString& templateText, const QDate& date);

// The post-processing of exported HTML (TemplateMarkup): the table, row,
// cell and font tags are kept; a tag the template writes as "{{b}}" becomes
// "<b>"; every other angle bracket and a blank-surrounded "&" are escaped;
// ".  " becomes ".<BR>". Cell text, escaped by the grid's export (braces
// included), can never turn into markup here.
QString ApplyTemplateMarkup(const QString& html);

// The template file's bytes as text: UTF-8 when valid, else Windows-1252.
QString TemplateText(const QByteArray& bytes);

// Hands each row's field values (the grid's record source, in grid or
// selection order) to the callback; the callback returns false to stop.
using SaveAsRows = std::function<void(const std::function<bool(const QVariantList&)>&)>;

// Writes the rows into a new card file of the kind (Deck, Inventory or
// Master) at path, in one transaction: each field of the kind's layout gets
// the value of the rows' field of the same name (fields names the values of
// a row, in order; one the rows lack stays empty); a deck or inventory gets
// one empty Info row. The file is built under a temporary name
// and put at path only when complete (the caller has asked before an
// existing file is replaced). Returns the rows written, or -1 after a
// refusal or failure (with why, for the window to tell); path is then as it
// was.
RowsOutcome ExportToAccessDatabase(CommandQuestions& questions, DatabaseKind kind, const QString& path, const QStringList& fields,
                                   const SaveAsRows& rows);
