#include "platform/text/text_file_writer.h"

#include "platform/text/text_codec.h"

#include <QFile>
#include <QSaveFile>

TextFileWriter::TextFileWriter() = default;

TextFileWriter::~TextFileWriter()
{
    Close();
}

bool TextFileWriter::Open(const QString& path, Mode mode)
{
    Close();
    failed_ = false;
    error_.clear();
    mode_ = mode;
    if (mode == Mode::Replace) {
        auto f = std::make_unique<QSaveFile>(path);
        if (!f->open(QIODevice::WriteOnly)) {
            error_ = f->errorString();
            return false;
        }
        file_ = std::move(f);
    } else {
        auto f = std::make_unique<QFile>(path);
        if (!f->open(QIODevice::WriteOnly | QIODevice::Append)) {
            error_ = f->errorString();
            return false;
        }
        file_ = std::move(f);
    }
    return true;
}

bool TextFileWriter::IsOpen() const
{
    return file_ != nullptr;
}

bool TextFileWriter::fail()
{
    failed_ = true;
    if (file_)
        error_ = file_->errorString();
    return false;
}

bool TextFileWriter::Write(const QString& text)
{
    if (!file_)
        return false;
    const QByteArray bytes = textcodec::Encode(text);
    if (file_->write(bytes) != bytes.size())
        return fail();
    return true;
}

bool TextFileWriter::WriteLine(const QString& line)
{
    return Write(line + QStringLiteral("\r\n"));
}

bool TextFileWriter::Flush()
{
    if (!file_)
        return false;
    if (!file_->flush())
        return fail();
    return true;
}

bool TextFileWriter::Close()
{
    if (!file_)
        return !failed_;
    bool ok = !failed_;
    if (mode_ == Mode::Replace) {
        auto* save = static_cast<QSaveFile*>(file_.get());
        if (failed_) {
            save->cancelWriting();
            save->commit();
        } else if (!save->commit()) {
            error_ = save->errorString();
            ok = false;
        }
    } else {
        if (!file_->flush()) {
            error_ = file_->errorString();
            ok = false;
        }
        file_->close();
    }
    file_.reset();
    failed_ = !ok;
    return ok;
}

void TextFileWriter::Cancel()
{
    if (!file_)
        return;
    if (mode_ == Mode::Replace) {
        auto* save = static_cast<QSaveFile*>(file_.get());
        save->cancelWriting();
        save->commit();
    } else {
        file_->close();
    }
    file_.reset();
}

bool WriteTextFile(const QString& path, const QStringList& lines, QString* error)
{
    TextFileWriter w;
    bool ok = w.Open(path);
    for (qsizetype i = 0; ok && i < lines.size(); ++i)
        ok = w.WriteLine(lines[i]);
    if (ok)
        ok = w.Close();
    else
        w.Cancel();
    if (!ok && error)
        *error = w.ErrorString();
    return ok;
}
