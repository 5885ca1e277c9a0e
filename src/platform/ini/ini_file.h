#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// A private-profile ("INI") file held in memory: [Section] lines and
// Key=Value lines. Section and key names compare without regard to case,
// values come back without surrounding blanks, and a write replaces the key's
// line or appends it to its section (a new section goes at the end). Lines the
// program does not write (unknown keys, comments, blank lines) are kept as they
// are. Values are not escaped; a line break inside a value is written as a
// blank so that one value can never turn into further lines of the file.
//
// The file is read and written whole: it is decoded as UTF-8 when its bytes are
// valid UTF-8 and as Windows-1252 otherwise, and written as UTF-8 (no BOM) with
// CR LF line ends.
class IniFile {
public:
    IniFile() = default;

    // Reads the file. A missing file gives an empty profile and true; a file
    // that exists but cannot be read gives an empty profile and false.
    bool load(const QString& path);
    // Takes the profile from text already in memory.
    void setText(const QString& text);

    // Writes the whole profile to `path`, replacing the file only once the new
    // contents are complete: every write and the last flush are checked, and
    // the old file stays as it was when any fails. False, with errorString()
    // set (a full disk named so), when it fails.
    bool save(const QString& path);
    QString errorString() const { return error_; }

    // The profile as text, CR LF line ends.
    QString text() const;

    // True when the section holds the key.
    bool contains(const QString& section, const QString& key) const;
    // The key's value (trimmed), or `defaultValue` when the section or the key
    // is missing. A key that is present with an empty value gives "".
    QString value(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    // Sets the key's value: replaces the key's first line in its section, or
    // appends a line at the end of the section, creating the section at the
    // end of the file when needed.
    void setValue(const QString& section, const QString& key, const QString& value);

    // The section names in file order (as written in the file).
    QStringList sections() const;
    // The key names of a section in file order.
    QStringList keys(const QString& section) const;

private:
    // One line of the file as read or written, with its key (case-folded)
    // when it is a Key=Value line.
    struct Line {
        QString text;
        QString key;  // null for comments, blank lines and other text
    };
    // A [Section] line and the lines up to the next one. The lines before
    // the first section line form a section without a header.
    struct Section {
        QString header;   // the section line as written; null for the leading lines
        QString name;     // its name, case-folded
        std::vector<Line> lines;
        QHash<QString, int> firstKey;  // folded key -> index of its first line
    };

    void clear();
    void appendLine(const QString& text);
    Section* findSection(const QString& section);
    const Section* findSection(const QString& section) const;
    static int findKey(const Section& s, const QString& key);

    // Every look-up goes through the indexes, so reading or writing a
    // profile takes time in proportion to its size.
    std::vector<Section> sections_;
    QHash<QString, int> firstSection_;  // folded name -> index of its first occurrence
    QString error_;
};

namespace ini {

// One-shot helpers in the style of the system profile functions: each reads
// (and for a write, rewrites) the whole file.
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                const QString& path);
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& path);

} // namespace ini
