#include "platform/print/text_file_printer.h"

#include <QDir>
#include <algorithm>

TextFilePrinter::~TextFilePrinter()
{
    if (writer_.IsOpen())
        writer_.Close();
}

bool TextFilePrinter::Open(const QString& path)
{
    column_ = 1;
    failed_ = false;
    path_ = path;
    if (!writer_.Open(path, TextFileWriter::Mode::Append)) {
        failed_ = true;
        return false;
    }
    return true;
}

QString TextFilePrinter::OpenErrorText() const
{
    return QStringLiteral("Path/File access error: ") + QDir::toNativeSeparators(path_) + QStringLiteral(": ")
           + ErrorString();
}

void TextFilePrinter::Write(const QString& text)
{
    if (text.isEmpty())
        return;
    if (!writer_.Write(text))
        failed_ = true;
    column_ += int(text.size());
}

void TextFilePrinter::Tab(int column)
{
    const int target = std::max(column, 1);
    if (column_ > target)
        EndLine();
    if (column_ < target)
        Write(QString(target - column_, QLatin1Char(' ')));
}

void TextFilePrinter::EndLine()
{
    if (!writer_.WriteLine())
        failed_ = true;
    column_ = 1;
}

bool TextFilePrinter::Close()
{
    if (!writer_.IsOpen())
        return !failed_;
    if (!writer_.Close())
        failed_ = true;
    return !failed_;
}
