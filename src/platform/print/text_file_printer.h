#pragma once

#include "platform/print/line_output.h"
#include "platform/text/text_file_writer.h"

#include <QString>

// The "printer" that writes a plain text file: lines of text in character
// columns (Tab(n) as the old Print statement counted them), UTF-8, CR LF line
// ends. The file is opened for appending, so an existing file keeps its
// contents and the new text follows them.
class TextFilePrinter : public LineOutput {
public:
    TextFilePrinter() = default;
    ~TextFilePrinter() override; // closes an open file

    // Opens `path` for appending (creating it when missing). False when it
    // cannot be opened; ErrorString() says why.
    bool Open(const QString& path);
    bool IsOpen() const { return writer_.IsOpen(); }

    void Write(const QString& text) override;
    void Tab(int column) override;
    void EndLine() override;

    // The 1-based column the next character goes to.
    int Column() const { return column_; }

    // Closes the file (a line that was begun stays without a line end).
    // False when any write failed.
    bool Close();
    bool Failed() const { return failed_; }
    QString ErrorString() const { return writer_.ErrorString(); }
    // The message of a failed Open: "Path/File access error: ", the file and why.
    QString OpenErrorText() const;

private:
    TextFileWriter writer_;
    QString path_;
    int column_ = 1;
    bool failed_ = false;
};
