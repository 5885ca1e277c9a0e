#include "platform/ini/ini_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Windows-1252 characters 0x80..0x9F; the five unassigned codes map to the
// C1 control of the same number, as most readers do.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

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

QString DecodeText(const QByteArray& bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(data.size());
    for (char ch : data) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F)
            text.append(QChar(Cp1252High[b - 0x80]));
        else
            text.append(QChar(b));
    }
    return text;
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    int start = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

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
    setText(ini::DecodeText(bytes));
    return true;
}

void IniFile::setText(const QString& text) { lines_ = ini::SplitLines(text); }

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
    const QByteArray bytes = text().toUtf8();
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
