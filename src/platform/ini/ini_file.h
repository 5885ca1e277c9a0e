#pragma once

#include <QString>
#include <QStringList>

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

    // Writes the whole profile to `path` (replacing the file only once the new
    // contents are complete). False, with errorString() set, when it fails.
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
    // Index of the first line of the section's first occurrence ("[...]" line), or -1.
    int findSection(const QString& section) const;
    // One past the section's last line (the next section line or the end).
    int sectionEnd(int headerLine) const;
    // Index of the key's line within [header+1, end), or -1.
    int findKey(int headerLine, const QString& key) const;

    QStringList lines_;
    QString error_;
};

namespace ini {

// Decodes the bytes of a text file: UTF-8 when they are valid UTF-8 (a BOM is
// dropped), Windows-1252 otherwise.
QString DecodeText(const QByteArray& bytes);

// Splits text into lines at CR LF, CR or LF.
QStringList SplitLines(const QString& text);

// One-shot helpers in the style of the system profile functions: each reads
// (and for a write, rewrites) the whole file.
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                const QString& path);
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& path);

} // namespace ini
