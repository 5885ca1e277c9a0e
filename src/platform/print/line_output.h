#pragma once

#include <QString>

// Output that is written line by line in character columns, the way the old
// Print statement wrote: text goes on at the current column, Tab(n) moves on
// to column n (1 is the first; 0 counts as 1) and, when the line already
// reaches past n, to column n of a new line. Both the printer and the
// text-file printer offer it, so a report can be written to either.
class LineOutput {
public:
    virtual ~LineOutput() = default;

    // Writes text at the current position, without ending the line.
    virtual void Write(const QString& text) = 0;
    // Moves to character column `column` (see above).
    virtual void Tab(int column) = 0;
    // Ends the current line; the next text starts at the line's start.
    virtual void EndLine() = 0;

    // One whole line: the text, then the line end.
    void WriteLine(const QString& text = QString())
    {
        Write(text);
        EndLine();
    }
};
