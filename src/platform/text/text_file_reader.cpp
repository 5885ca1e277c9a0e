#include "platform/text/text_file_reader.h"

#include "platform/text/text_codec.h"

#include <QFile>

bool ReadTextFile(const QString& path, QString& text, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return false;
    }
    text = textcodec::Decode(bytes);
    return true;
}

bool TextFileReader::Open(const QString& path)
{
    text_.clear();
    pos_ = 0;
    error_.clear();
    return ReadTextFile(path, text_, &error_);
}

void TextFileReader::SetText(const QString& text)
{
    text_ = text;
    pos_ = 0;
    error_.clear();
}

bool TextFileReader::ReadLine(QString& line)
{
    if (pos_ >= text_.size())
        return false;
    const QChar* d = text_.constData();
    const qsizetype n = text_.size();
    qsizetype end = pos_;
    while (end < n && d[end] != u'\r' && d[end] != u'\n')
        ++end;
    line = text_.mid(pos_, end - pos_);
    if (end < n) {
        if (d[end] == u'\r' && end + 1 < n && d[end + 1] == u'\n')
            end += 2;
        else
            end += 1;
    }
    pos_ = end;
    return true;
}

QStringList SplitLines(const QString& text)
{
    TextFileReader r;
    r.SetText(text);
    QStringList lines;
    QString line;
    while (r.ReadLine(line))
        lines.append(line);
    return lines;
}
