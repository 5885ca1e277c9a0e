#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct AppState;

// Shows a message to the user: the prompt and the message-box style
// (16 stop sign, 32 question mark, 48 exclamation mark, 64 information).
using MessageSink = std::function<void(const QString& prompt, int style)>;

// Pack kinds and rarity slots of EditionInfo::PackSlots.
enum PackKind { StarterPack = 0, BoosterPack = 1 };
enum PackRarity { RareSlot = 0, UncommonSlot = 1, CommonSlot = 2, LandSlot = 3 };

// One edition: from the configuration file, or a user edition from the
// settings file.
struct EditionInfo {
    QString Name;            // shown in the edition lists
    QString Abbr;            // the code stored in the cards' Edition field
    uint8_t Flags = 0;       // legality bits: 1 Type I / I.5, 2 Type II, 4 Extended
    QString Marker;          // exactly one character; "B" for user editions
    int16_t FixedLandSplit = 0; // -1: the starter's basic lands are split evenly
    // Cards per rarity slot (R, U, C, L, unused) per pack kind (starter, booster, unused).
    std::array<std::array<int16_t, 5>, 3> PackSlots{};
    int16_t InPrint = 0;     // not 0: in print
    int16_t UserEdition = 0; // -1: the user's own edition, written to the settings file
};

// One card language.
struct LanguageInfo {
    QString Name;             // e.g. "English"
    QString Abbr;             // the code stored in the cards' Lang field
    int16_t InLanguageDB = 0; // -1: the language database has a column of this name
};

// One row of card colours, each red + 256 * green + 65536 * blue.
struct ColorScheme {
    int32_t Red = 0;
    int32_t Blue = 0;
    int32_t Black = 0;
    int32_t Green = 0;
    int32_t Artifact = 0;
    int32_t Land = 0;
    int32_t White = 0;
    int32_t Gold = 0;
};

// Table sizes.
constexpr int EditionDefsSize = 1000;  // rows 0..999
constexpr int MaxConfigEditions = 999; // the configuration file fills at most this many
constexpr int LanguageDefsSize = 31;   // rows 0..30
constexpr int MaxLanguages = 30;       // at most 30 are filled
constexpr int ColorSchemeRows = 8;     // rows 1..8 (row 8 is never filled)

// The configuration file's name.
inline constexpr const char* ConfigFileName = "QUORVANE.CFG";

// Where QUORVANE.CFG is: AppDir's data folder first, else AppDir itself; the
// folder and file names are matched without regard to case. "" when neither
// place holds it.
QString FindQuorvaneCFGFile(const QString& appDir);

// Reads QUORVANE.CFG into EditionDefs/EditionCount, LanguageDefs/LanguageCount
// and ColorSchemes. Editions are appended behind those already in the table.
// Messages (a missing file, a value the tables cannot hold) go to `show`, or
// to state.StartupMessages when `show` is empty. A bad value skips its line
// only; the lines after it are still read.
void LoadQuorvaneCFGFile(AppState& state, const MessageSink& show = {});

// A user edition as the settings file and the Options dialog make it: the
// name and abbreviation, marker "B", no legality flags, an empty starter and
// a booster of 1 rare, 3 uncommons and 11 commons, in print.
EditionInfo UserEditionRow(const QString& name, const QString& abbr);

// Splits one line into at most FieldCount comma-separated fields (a field may
// stand in double quotes and then hold commas). Fields is resized to at least
// FieldCount; LineText keeps what was not consumed. Returns the number of
// fields taken.
int16_t SplitFields(QString& LineText, int16_t FieldCount, std::vector<QString>& Fields);
