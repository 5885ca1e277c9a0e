/*
 * Finds the configuration file and reads it into the edition, language and colour tables of
 * AppState. LoadQuorvaneCFGFile decodes the whole file into lines and walks them once with a
 * single index through three sections in fixed order, so each section starts where the one before
 * it stopped. SplitFields cuts a line into fields, and the small converters turn these into
 * numbers, either throwing or clamping when a value is out of range. Messages go to the given sink
 * or, without one, wait in StartupMessages.
 */
#include "app/config_file.h"

#include "app/path_helpers.h"

#include "app/app_state.h"
#include "app/first_start.h"
#include "platform/text/text_codec.h"
#include "platform/text/text_file_reader.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Strips blanks (spaces only, not tabs) from both ends.
QString stripSpaces(const QString& s)
{
    int b = 0;
    int e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

// Whole-number conversions of the file's numbers, with the runtime's errors.
int16_t intOf(const QString& field) { return vb::CInt(vb::Val(field)); }

// Rounds before testing the range, so 255.4 is accepted as 255 while 256 throws. The negated test
// also refuses a NaN, which fails both comparisons.
uint8_t byteOf(const QString& field)
{
    const double r = vb::RoundHalfEven(vb::Val(field));
    if (!(r >= 0.0 && r <= 255.0))
        throw VbError(vberr::Overflow, "Overflow");
    return static_cast<uint8_t>(r);
}

// A colour component; values outside 0..255 are held at the nearest end.
int componentOf(const QString& field)
{
    // Clamping instead of throwing means an odd colour value never costs the whole line: 300
    // becomes 255 and -5 becomes 0.
    const double v = vb::RoundHalfEven(vb::Val(field));
    if (!(v >= 0.0))
        return 0;
    return v > 255.0 ? 255 : static_cast<int>(v);
}

// Empty, or ";" as the first character after any blanks and tabs.
bool isComment(const QString& line)
{
    for (const QChar c : line) {
        if (c != u' ' && c != u'\t')
            return c == u';';
    }
    return true;
}

} // namespace

// Cuts up to FieldCount fields off the front of LineText, which is consumed on the way, so callers
// pass a copy they can lose. Fields grows when too small but never shrinks, and only its first
// FieldCount entries are cleared. The result is the number of fields read before the text ran out,
// which callers compare with the number they need.
int16_t SplitFields(QString& LineText, int16_t FieldCount, std::vector<QString>& Fields)
{
    if (FieldCount <= 0)
        return 0;
    if (static_cast<int>(Fields.size()) < FieldCount)
        Fields.resize(FieldCount);
    for (int i = 0; i < FieldCount; ++i)
        Fields[i].clear();

    for (int i = 0; i < FieldCount; ++i) {
        LineText = stripSpaces(LineText);
        if (LineText.startsWith(u'"')) {
            // Commas between the quotes belong to the field, which is why the quoted case is
            // handled before the search for a comma.
            const int close = LineText.indexOf(u'"', 1);
            if (close >= 0) {
                Fields[i] = stripSpaces(LineText.mid(1, close - 1));
                LineText = stripSpaces(LineText.mid(close + 1));
                if (LineText.startsWith(u','))
                    LineText.remove(0, 1);
            }
            // No closing quote: the field stays "" and the text is not consumed.
        } else {
            const int comma = LineText.indexOf(u',');
            if (comma >= 0) {
                Fields[i] = stripSpaces(LineText.left(comma));
                LineText = LineText.mid(comma + 1);
            } else {
                if (!LineText.isEmpty())
                    Fields[i] = stripSpaces(LineText);
                // The placeholder keeps the text from being empty, so the loop runs on and later
                // fields read "--". With three fields wanted, "A,B" gives A, B and "--" and
                // returns 3, whereas a line ending in a quoted B leaves nothing over and returns
                // 2.
                LineText = QStringLiteral("--");
            }
        }
        if (LineText.isEmpty())
            return static_cast<int16_t>(i + 1);
    }
    return FieldCount;
}

// A copy in the data subfolder wins over one directly in the application folder. Names match in
// any letter case, and the result is empty when neither place has the file.
QString FindQuorvaneCFGFile(const QString& appDir)
{
    const QString dataDir = FindEntryIgnoringCase(appDir, QStringLiteral("data"), QDir::Dirs);
    if (!dataDir.isEmpty()) {
        const QString inData = FindEntryIgnoringCase(dataDir, ConfigFileName, QDir::Files);
        if (!inData.isEmpty())
            return inData;
    }
    return FindEntryIgnoringCase(appDir, ConfigFileName, QDir::Files);
}

// Builds a row for an edition that does not come from the configuration file, marked by
// UserEdition -1 where file rows get 0. Its booster holds 1 + 3 + 11 + 0 = 15 cards; the starter
// slots keep their defaults.
EditionInfo UserEditionRow(const QString& name, const QString& abbr)
{
    EditionInfo e;
    e.Name = name;
    e.Abbr = abbr;
    e.Marker = QStringLiteral("B");
    e.Flags = 0;
    e.FixedLandSplit = 0;
    e.PackSlots[BoosterPack][RareSlot] = 1;
    e.PackSlots[BoosterPack][UncommonSlot] = 3;
    e.PackSlots[BoosterPack][CommonSlot] = 11;
    e.PackSlots[BoosterPack][LandSlot] = 0;
    e.InPrint = -1;
    e.UserEdition = -1;
    return e;
}

void LoadQuorvaneCFGFile(AppState& state, const MessageSink& show)
{
    auto message = [&](const QString& prompt, int style) {
        if (show)
            show(prompt, style);
        else
            state.StartupMessages.append({prompt, style});
    };

    const QString path = FindQuorvaneCFGFile(state.AppDir);
    if (path.isEmpty()) {
        // A file the first start could not copy is missing as it told.
        if (!ShippedFileNotCopied(state, QDir(state.AppDir).filePath(QStringLiteral("data/") + QLatin1String(ConfigFileName))))
            message(QStringLiteral("Can't find QUORVANE.CFG"), 32);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message(QStringLiteral("Error75: Path/File access error"), 16);
        return;
    }
    const QStringList lines = SplitLines(textcodec::Decode(file.readAll()));
    file.close();

    // The loops below index these tables directly, so they must have their full size first; a
    // larger table is left alone.
    if (static_cast<int>(state.EditionDefs.size()) < EditionDefsSize)
        state.EditionDefs.resize(EditionDefsSize);
    if (static_cast<int>(state.LanguageDefs.size()) < LanguageDefsSize)
        state.LanguageDefs.resize(LanguageDefsSize);

    // A line whose values the tables cannot hold is reported (the first such
    // line by its error, the rest by their number) and skipped; reading goes on.
    int faults = 0;
    // Only the first fault is shown at once. With four bad lines, the user sees one error here and
    // "3 more lines" at the end.
    auto fault = [&](const VbError& e) {
        if (faults++ == 0)
            message(QStringLiteral("Error%1: %2").arg(e.number()).arg(e.description()), 16);
    };

    std::vector<QString> f(24);
    int at = 0;
    const int n = lines.size();

    // Editions, up to "LANGUAGES".
    bool editionsFull = false;
    for (; at < n; ++at) {
        QString line = stripSpaces(lines[at]);
        // The marker is tested before the full-table check, so the languages are still found when
        // no more editions fit. Without a marker this loop uses up the file and the later sections
        // read nothing.
        if (line == u"LANGUAGES") {
            ++at;
            break;
        }
        if (isComment(line) || editionsFull)
            continue;
        if (SplitFields(line, 15, f) != 15)
            continue;
        try {
            // The row is built in a local, so a number that throws halfway leaves the table and
            // its count unchanged.
            EditionInfo e;
            e.Name = f[0];
            e.Abbr = f[1];
            e.Marker = f[2].isEmpty() ? QStringLiteral(" ") : f[2].left(1);
            e.Flags = byteOf(f[3]);
            e.FixedLandSplit = vb::Val(f[4]) != 0 ? -1 : 0;
            // Fields 5 to 8 are the starter slots and 9 to 12 the booster slots, in the same
            // order; field 13 is not read.
            for (int r = 0; r < 4; ++r) {
                e.PackSlots[StarterPack][r] = intOf(f[5 + r]);
                e.PackSlots[BoosterPack][r] = intOf(f[9 + r]);
            }
            e.InPrint = intOf(f[14]);
            e.UserEdition = 0;
            if (state.EditionCount >= EditionDefsSize) {
                editionsFull = true;
                continue;
            }
            state.EditionDefs[state.EditionCount] = e;
            ++state.EditionCount;
            // Further edition lines have no room; they are passed over up to the marker.
            if (state.EditionCount >= MaxConfigEditions)
                editionsFull = true;
        } catch (const VbError& e) {
            fault(e);
        }
    }

    // Languages, up to "COLORS".
    state.LanguageCount = 0;
    for (; at < n; ++at) {
        QString line = stripSpaces(lines[at]);
        if (line == u"COLORS") {
            ++at;
            break;
        }
        if (isComment(line) || state.LanguageCount >= MaxLanguages)
            continue;
        if (SplitFields(line, 3, f) != 3)
            continue;
        LanguageInfo l;
        l.Name = f[0];
        l.Abbr = f[1];
        l.InLanguageDB = vb::Val(f[2]) != 0 ? -1 : 0;
        state.LanguageDefs[state.LanguageCount] = l;
        ++state.LanguageCount;
    }

    // Colour rows 1..7; the file's triples are Land, Artifact, Black, Blue,
    // Gold, Green, Red, White.
    int row = 1;
    for (; at < n; ++at) {
        QString line = stripSpaces(lines[at]);
        if (isComment(line))
            continue;
        if (SplitFields(line, 24, f) != 24)
            continue;
        // An eighth complete colour line ends the reading. If there are fewer than seven, the
        // remaining rows keep the colours they had.
        if (row > 7)
            break;
        // Each colour takes three neighbouring fields: triple 2, Black, reads f[6], f[7] and f[8],
        // and triple 7 ends at f[23], the last of the 24.
        auto rgb = [&](int triple) {
            return vb::RGB(componentOf(f[triple * 3]), componentOf(f[triple * 3 + 1]), componentOf(f[triple * 3 + 2]));
        };
        ColorScheme& c = state.ColorSchemes[row];
        c.Land = rgb(0);
        c.Artifact = rgb(1);
        c.Black = rgb(2);
        c.Blue = rgb(3);
        c.Gold = rgb(4);
        c.Green = rgb(5);
        c.Red = rgb(6);
        c.White = rgb(7);
        ++row;
    }

    if (faults > 1)
        message(QStringLiteral("%1 more lines of %2 could not be read and were skipped.")
                    .arg(faults - 1)
                    .arg(QDir::toNativeSeparators(path)),
                48);
}
