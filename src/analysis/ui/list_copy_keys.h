#pragma once

class QListWidget;

// The keys of the analysis windows' result lists: with Ctrl alone held, C
// and X (and Insert when `withInsert`) put the selected lines on the
// clipboard in list order, each followed by CR LF (nothing is removed), and
// A selects every line. Every key pressed in the list is consumed.
void InstallListCopyKeys(QListWidget* list, bool withInsert);

// The selected lines of a list in list order, each followed by CR LF.
class QString;
QString SelectedLinesText(const QListWidget* list);

// Scrolls a list so that its last line is the top visible line.
void ScrollLastLineToTop(QListWidget* list);
