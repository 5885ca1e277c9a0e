#pragma once

#include <QString>
#include <QStringList>

// Export of grid rows to a file: the row layouts of the plain-text and the
// HTML forms. Everything here is pure text work; DataGrid::ExportRows feeds
// it the rows read from the store.
namespace GridExport {

// Output types.
constexpr int TypeText = 0;
constexpr int TypeHtml = 1;

// Option flags (may be or'ed).
constexpr int AllRows = 0x001;        // every row of the grid's record source; else the selected rows
constexpr int ColumnHeaders = 0x002;  // a first line / row with the column captions
constexpr int FromStore = 0x004;      // rows read from the file (always so; accepted for compatibility)
constexpr int VisibleColumns = 0x040; // only visible columns; else every column (always in display order)
constexpr int Overwrite = 0x100;      // replace an existing output file; else such a file is an error

// Where the rows go in an HTML template, and the grid caption.
inline const QString RowsPlaceholder = QStringLiteral("__ROWS__");
inline const QString CaptionPlaceholder = QStringLiteral("__CAPTION__");

// One text line: the cells joined by TAB, ended by CR LF. A TAB, CR or LF
// inside a cell becomes a blank, so each row stays one line.
QString TextLine(const QStringList& cells);

// A cell's text for HTML: & < > escaped, and the braces too, so that no
// cell text can turn into markup; an empty cell gives "&nbsp;".
QString HtmlEscape(const QString& text);

// "<table border=\"1\">" and its closing, with CR LF after each.
QString HtmlTableStart();
QString HtmlTableEnd();
// One table row: <tr><td>...</td>...</tr> CR LF. rightAligned[i] (when
// present and true) writes the cell as <td align="right">.
QString HtmlRow(const QStringList& cells, const QList<bool>& rightAligned = {});

// The template split at the rows placeholder, the caption placeholder
// already replaced by the escaped caption. A template without the rows
// placeholder gets the table at its end (after = "").
struct TemplateParts {
    QString before;
    QString after;
};
TemplateParts SplitTemplate(const QString& templateText, const QString& caption);

} // namespace GridExport
