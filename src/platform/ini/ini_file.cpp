#include "platform/ini/ini_file.h"

#include "platform/text/text_codec.h"
#include "platform/text/text_file_reader.h"
#include "platform/text/text_file_writer.h"

#include <QFile>
#include <QFileInfo>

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

// A section or key name as the indexes hold it: trimmed and case-folded.
// Names are nearly always plain ASCII, folded here without the Unicode
// tables (the settings are read by name some thousand times at start-up).
QString foldedName(const QString& name)
{
    QString t = name.trimmed();
    bool upper = false;
    for (const QChar c : std::as_const(t)) {
        if (c.unicode() >= 0x80)
            return t.toCaseFolded();
        upper = upper || (c.unicode() >= 'A' && c.unicode() <= 'Z');
    }
    if (upper)
        for (QChar& c : t)
            if (c.unicode() >= 'A' && c.unicode() <= 'Z')
                c = QChar(c.unicode() + ('a' - 'A'));
    return t;
}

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
    clear();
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

void IniFile::clear()
{
    sections_.clear();
    firstSection_.clear();
    sections_.emplace_back();  // the lines before the first section
}

void IniFile::appendLine(const QString& text)
{
    if (sections_.empty())
        clear();
    const QString t = text.trimmed();
    if (isSectionLine(t)) {
        Section s;
        s.header = text;
        s.name = foldedName(sectionNameOf(t));
        if (!firstSection_.contains(s.name))  // the first occurrence is the one that counts
            firstSection_.insert(s.name, int(sections_.size()));
        sections_.push_back(std::move(s));
        return;
    }
    Section& s = sections_.back();
    Line line{text, keyOf(text)};
    if (!line.key.isNull()) {
        line.key = foldedName(line.key);
        if (!s.firstKey.contains(line.key))
            s.firstKey.insert(line.key, int(s.lines.size()));
    }
    s.lines.push_back(std::move(line));
}

void IniFile::setText(const QString& text)
{
    clear();
    const QStringList lines = ::SplitLines(text);
    for (const QString& line : lines)
        appendLine(line);
}

QString IniFile::text() const
{
    QString out;
    qsizetype size = 0;
    for (const Section& s : sections_) {
        size += s.header.size() + 2;
        for (const Line& l : s.lines)
            size += l.text.size() + 2;
    }
    out.reserve(size);
    for (const Section& s : sections_) {
        if (!s.header.isNull()) {
            out += s.header;
            out += QStringLiteral("\r\n");
        }
        for (const Line& l : s.lines) {
            out += l.text;
            out += QStringLiteral("\r\n");
        }
    }
    return out;
}

bool IniFile::save(const QString& path)
{
    error_.clear();
    // Whole or not at all: every write and the last flush are checked
    // before the new file takes the old one's name.
    TextFileWriter file;
    if (!file.Open(path) || !file.Write(text()) || !file.Close()) {
        error_ = file.ErrorString();
        file.Cancel();
        return false;
    }
    return true;
}

const IniFile::Section* IniFile::findSection(const QString& section) const
{
    const auto it = firstSection_.constFind(foldedName(section));
    return it == firstSection_.constEnd() ? nullptr : &sections_[size_t(it.value())];
}

IniFile::Section* IniFile::findSection(const QString& section)
{
    return const_cast<Section*>(std::as_const(*this).findSection(section));
}

int IniFile::findKey(const Section& s, const QString& key)
{
    return s.firstKey.value(foldedName(key), -1);
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    return s && findKey(*s, key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Section* s = findSection(section);
    const int line = s ? findKey(*s, key) : -1;
    if (line < 0)
        return defaultValue;
    const QString& l = s->lines[size_t(line)].text;
    return l.mid(l.indexOf(u'=') + 1).trimmed();
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    if (sections_.empty())
        clear();
    const QString keyText = oneLine(key).trimmed();
    const QString newLine = keyText + u'=' + oneLine(value);
    const QString folded = foldedName(keyText);
    Section* s = findSection(section);
    if (!s) {
        // A blank line before the new section, unless the file ends with one.
        const Section& last = sections_.back();
        const QString& lastLine = last.lines.empty() ? last.header : last.lines.back().text;
        if (!lastLine.isNull() && !lastLine.trimmed().isEmpty())
            sections_.back().lines.push_back(Line{QString(), QString()});
        appendLine(u'[' + oneLine(section).trimmed() + u']');
        appendLine(newLine);
        return;
    }
    const int line = findKey(*s, keyText);
    if (line >= 0) {
        s->lines[size_t(line)].text = newLine;
        return;
    }
    // Append after the section's last non-blank line, so a blank line that
    // separates it from the next section stays below the new key (only blank
    // lines move, so the key indexes stay right).
    size_t at = s->lines.size();
    while (at > 0 && s->lines[at - 1].text.trimmed().isEmpty())
        --at;
    s->lines.insert(s->lines.begin() + qsizetype(at), Line{newLine, folded});
    s->firstKey.insert(folded, int(at));
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (size_t i = 1; i < sections_.size(); ++i)
        out.append(sectionNameOf(sections_[i].header.trimmed()));
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    const Section* s = findSection(section);
    if (!s)
        return out;
    for (const Line& l : s->lines) {
        if (!l.key.isNull())
            out.append(keyOf(l.text));
    }
    return out;
}
