#pragma once

#include <QString>
#include <QStringList>

// Reads a text file line by line. The whole file is decoded at open (UTF-8
// when its bytes are valid UTF-8, else Windows-1252); lines end in CR LF, LF
// or CR, and a last line without an end is still a line.
class TextFileReader {
public:
    // False when the file cannot be read; ErrorString() says why.
    bool Open(const QString& path);
    // Reads lines from a text already in memory.
    void SetText(const QString& text);

    // The next line without its end; false when no line is left.
    bool ReadLine(QString& line);
    bool AtEnd() const { return pos_ >= text_.size(); }

    const QString& Text() const { return text_; }
    QString ErrorString() const { return error_; }

private:
    QString text_;
    qsizetype pos_ = 0;
    QString error_;
};

// The whole decoded text of a file; false (and error set) when it cannot be read.
bool ReadTextFile(const QString& path, QString& text, QString* error = nullptr);

// The lines of a text, split at CR LF, LF or CR; no empty line after a final end.
QStringList SplitLines(const QString& text);
