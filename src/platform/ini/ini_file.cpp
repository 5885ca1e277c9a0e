#include "platform/ini/ini_file.h"

#include "platform/text/text_codec.h"
#include "platform/text/text_file_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool isSectionLine(const QString& trimmed) { return trimmed.startsWith(u'['); }

QString sectionNameOf(const QString& trimmed)
{
    const int close = trimmed.indexOf(u']');
    return (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
}

// The key of a Key=Value line, or a null string for any other line.
QString keyOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || isSectionLine(t))
        return QString();
    const int eq = t.indexOf(u'=');
    if (eq < 0)
        return QString();
    return t.left(eq).trimmed();
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A value or name never spans lines in the file.
QString oneLine(QString s)
{
    for (QChar& c : s)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return s;
}

} // namespace

namespace ini {

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                const QString& path)
{
    IniFile f;
    f.load(path);
    return f.value(section, key, defaultValue);
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& path)
{
    IniFile f;
    if (!f.load(path))
        return false; // never overwrite a file whose contents could not be read
    f.setValue(section, key, value);
    return f.save(path);
}

} // namespace ini

bool IniFile::load(const QString& path)
{
    lines_.clear();
    error_.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error_ = file.errorString();
        return false;
    }
    setText(textcodec::Decode(bytes));
    return true;
}

void IniFile::setText(const QString& text) { lines_ = ::SplitLines(text); }

QString IniFile::text() const
{
    QString out;
    for (const QString& line : lines_) {
        out += line;
        out += QStringLiteral("\r\n");
    }
    return out;
}

bool IniFile::save(const QString& path)
{
    error_.clear();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error_ = file.errorString();
        return false;
    }
    const QByteArray bytes = textcodec::Encode(text());
    if (file.write(bytes) != bytes.size()) {
        error_ = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error_ = file.errorString();
        return false;
    }
    return true;
}

int IniFile::findSection(const QString& section) const
{
    for (int i = 0; i < lines_.size(); ++i) {
        const QString t = lines_[i].trimmed();
        if (isSectionLine(t) && sameName(sectionNameOf(t), section))
            return i;
    }
    return -1;
}

int IniFile::sectionEnd(int headerLine) const
{
    for (int i = headerLine + 1; i < lines_.size(); ++i)
        if (isSectionLine(lines_[i].trimmed()))
            return i;
    return lines_.size();
}

int IniFile::findKey(int headerLine, const QString& key) const
{
    const int end = sectionEnd(headerLine);
    const QString wanted = key.trimmed();
    for (int i = headerLine + 1; i < end; ++i) {
        const QString k = keyOf(lines_[i]);
        if (!k.isNull() && sameName(k, wanted))
            return i;
    }
    return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    const int header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    const int header = findSection(section);
    if (header < 0)
        return defaultValue;
    const int line = findKey(header, key);
    if (line < 0)
        return defaultValue;
    const QString& l = lines_[line];
    return l.mid(l.indexOf(u'=') + 1).trimmed();
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString keyText = oneLine(key).trimmed();
    const QString newLine = keyText + u'=' + oneLine(value);
    int header = findSection(section);
    if (header < 0) {
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
            lines_.append(QString());
        lines_.append(u'[' + oneLine(section).trimmed() + u']');
        lines_.append(newLine);
        return;
    }
    const int line = findKey(header, keyText);
    if (line >= 0) {
        lines_[line] = newLine;
        return;
    }
    // Append after the section's last non-blank line, so a blank line that
    // separates it from the next section stays below the new key.
    int at = sectionEnd(header);
    while (at > header + 1 && lines_[at - 1].trimmed().isEmpty())
        --at;
    lines_.insert(at, newLine);
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString& line : lines_) {
        const QString t = line.trimmed();
        if (isSectionLine(t))
            out.append(sectionNameOf(t));
    }
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    const int header = findSection(section);
    if (header < 0)
        return out;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const QString k = keyOf(lines_[i]);
        if (!k.isNull())
            out.append(k);
    }
    return out;
}
