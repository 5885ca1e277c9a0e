#pragma once

#include "app/settings.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <variant>
#include <vector>

struct AppState;

// How a key's value is stored in the settings file and read back.
enum class SettingForm {
    Integer,         // the whole number at the start; missing or empty gives the default
    Text,            // the value, cut to Limit characters (WholeValue: never cut)
    Path,            // a path the program wrote: read whole, "\" read as "/"
    Escaped,         // multi-line text with "\n" escapes, read whole
    Filter,          // a stored select filter: Escaped, then brought to the current form
    YesNo,           // "True"/"False" (or a number, not 0 is true), held as -1 or 0
    WholeNumber,     // a number rounded to a whole number
    Colour,          // decimal, or "&H" hexadecimal with an optional "&"
    LeadingFraction, // the number at the start of the text, 0 when there is none
    Fraction,        // the whole text must be a number
    Fixed,           // Text (143) held at exactly Limit characters
    FixedPath,       // Path padded to Limit characters, never cut (a cut path names another file)
};

constexpr int WholeValue = -1;

// What a key of the table holds: one field of the settings record or of the
// program's state.
using SettingField = std::variant<int16_t*, int32_t*, float*, QString*>;

namespace settingflag {
constexpr int None = 0;
constexpr int Abs = 1;               // Integer: the absolute value is taken
constexpr int OnOff = 2;             // a switch: 0 off, anything else on
constexpr int NotWritten = 4;        // read only; a line added by hand survives
constexpr int CurrentFormatOnly = 8; // read only from a file of the current version, else OlderDefault
constexpr int ResetOutOfRange = 16;  // the reader puts a value outside Min..Max back to the default
constexpr int DefaultInAppDir = 32;  // the default is a name in the application folder
} // namespace settingflag

// One key of the settings file: where it is stored, its value form, its
// default (in the stored form), its limits and the field it fills.
struct SettingKey {
    // The field's documented name ("Settings.Sound", "DBName(1)", "SortOrder(5)").
    QString Name;
    QString Section;
    QString Key;
    SettingForm Form = SettingForm::Integer;
    QString Default;
    // Text: the characters read (WholeValue for all); Fixed/FixedPath: the width.
    int Limit = WholeValue;
    int Flags = settingflag::None;
    // The values the program accepts for the field; the Options dialog brings
    // a stored value outside them back inside (Min > Max: no range).
    double Min = 1;
    double Max = 0;
    // A file of an older format: this default instead of the stored value.
    QString OlderDefault;
    // The field: of the settings record (Record) or of the state beside it (State).
    SettingField (*Record)(SettingsType&, int) = nullptr;
    SettingField (*State)(AppState&, int) = nullptr;
    int Index = 0;

    bool Has(int flag) const { return (Flags & flag) != 0; }
    bool HasRange() const { return Min <= Max; }
};

// Every key of the settings file that holds one value, in the order in which
// the file is read and written, section by section. The structured parts
// (window placement, column layouts, saved queries, print formats, user
// editions) are read and written beside the table by the settings file.
const std::vector<SettingKey>& SettingKeys();

// The key of a documented field name; throws std::out_of_range for an unknown name.
const SettingKey& SettingKeyNamed(QStringView name);

// The field a key fills, in the state or in a settings record (the record of
// the state for a Record key). A State key has no field in a lone record:
// std::logic_error.
SettingField FieldOf(const SettingKey& key, AppState& state);
SettingField FieldOf(const SettingKey& key, SettingsType& record);

// The default in the form the field holds (AppDir for the keys whose default
// lies in the application folder).
QString DefaultText(const SettingKey& key, const AppState& state);

// A number field's value (0 for a text field) and its storing (with the
// field's own rounding; a value beyond the field's range is refused with
// std::out_of_range).
double NumberOf(const SettingField& field);
void SetNumber(const SettingField& field, double value);

// A value within the key's range: below Min gives Min, above Max gives Max.
double WithinRange(const SettingKey& key, double value);
