/*
 * Builds the criteria text of a Find search from checked field boxes and up to two search texts,
 * and keeps the dialog's remembered state. Box numbers 0 to 9 tie everything together: the same
 * index selects a caption, an enabled flag and a check value. FindFieldBoxes decides what a
 * database kind offers, and the functions that filter or use the checks ask it again, so a
 * disabled box cannot reach the criteria even when its check value is 1.
 */
#include "search/find_criteria.h"

#include "db/database_kind.h"
#include "search/quoted_literal.h"

namespace {

// Captions are also field names: FindFieldTerm puts them in brackets into the criteria, so
// changing a text here changes the field that is searched. Box 5 is the exception for the four
// database kinds.
const std::array<const char*, FindFieldCount> DesignCaptions{
    "Name", "Type", "Text", "Artist", "Flavor", "Misc", "LangName", "P/T", "Cost", "Color"};
const std::array<const char*, FindFieldCount> LanguageCaptions{
    "Name", "German", "French", "Italian", "Spanish", "Portuguese", "Chinese", "Japanese", "Korean", "Note"};

// Enabled boxes per kind 1..4 (rows) and box 0..9 (columns).
constexpr std::array<std::array<bool, FindFieldCount>, 4> EnabledByKind{{
    {true, true, true, false, false, true, true, true, true, false},   // Deck
    {true, true, false, true, false, true, true, false, false, false}, // Inventory
    {true, true, true, true, true, true, false, true, true, false},    // Master
    {true, true, true, true, true, true, true, true, true, true},       // Language
}};


// The text ab[c becomes '*ab[[]c*': the bracket is wrapped as a class holding only itself, and the
// outer asterisks let the text stand anywhere in the value.
QString pattern(const QString& text)
{
    // "[" cannot be typed into the boxes; pasted, it matches itself too.
    QString t = text;
    t.replace(QLatin1Char('['), QStringLiteral("[[]"));
    return QuotedLiteral(QLatin1Char('*') + t + QLatin1Char('*'), QLatin1Char('\''));
}

} // namespace

std::array<FindFieldBox, FindFieldCount> FindFieldBoxes(DatabaseKind kind)
{
    std::array<FindFieldBox, FindFieldCount> boxes;
    for (int i = 0; i < FindFieldCount; ++i) {
        const auto idx = static_cast<size_t>(i);
        boxes[idx].Caption = QLatin1String(kind == DatabaseKind::Language ? LanguageCaptions[idx] : DesignCaptions[idx]);
        // None has no row in the table, so it is tested before the index is formed. Kind indexes
        // start at 1 and rows at 0.
        boxes[idx].Enabled = kind != DatabaseKind::None ? EnabledByKind[KindIndex(kind) - 1][idx] : true;
    }
    return boxes;
}

QString FindFieldTerm(DatabaseKind kind, int box)
{
    if (box < 0 || box >= FindFieldCount)
        return {};
    // Here the searched fields can differ from the caption, and Master adds two of them. None
    // falls through to the general form and gives "[Misc] & ". Each term ends with the operator,
    // so a caller must append a last operand.
    if (box == 5) {
        switch (kind) {
        case DatabaseKind::Deck: return QStringLiteral("[Tourney]& ");
        case DatabaseKind::Inventory: return QStringLiteral("[Misc] & ");
        case DatabaseKind::Master: return QStringLiteral("[Misc] & [Tourney] & ");
        case DatabaseKind::Language: return QStringLiteral("[Portuguese] & ");
        default: break;
        }
    }
    return QLatin1Char('[') + FindFieldBoxes(kind)[static_cast<size_t>(box)].Caption + QStringLiteral("] & ");
}

std::array<int16_t, FindFieldCount> FindDialogChecks(const FindStateType& state, DatabaseKind kind)
{
    const auto boxes = FindFieldBoxes(kind);
    std::array<int16_t, FindFieldCount> checks{};
    // Only the returned copy gets the 0; the remembered value in the state is not changed.
    for (size_t i = 0; i < checks.size(); ++i)
        checks[i] = boxes[i].Enabled ? state.FieldChecks[i] : int16_t(0);
    return checks;
}

bool AnyFindFieldChecked(DatabaseKind kind, const std::array<int16_t, FindFieldCount>& checks)
{
    const auto boxes = FindFieldBoxes(kind);
    for (size_t i = 0; i < checks.size(); ++i) {
        // Only the value 1 counts as checked. BuildFindCriteria uses the same test, so after
        // passing this check its list has at least one term.
        if (boxes[i].Enabled && checks[i] == 1)
            return true;
    }
    return false;
}

// For an inventory with boxes 0 and 1 checked and the single text elf, the result is ([Name] &
// [Type] & ' ' Like '*elf*').
QString BuildFindCriteria(DatabaseKind kind, const std::array<int16_t, FindFieldCount>& checks, const QString& text1,
                          const QString& text2, const QString& andOr)
{
    if (!AnyFindFieldChecked(kind, checks))
        return {};
    const auto boxes = FindFieldBoxes(kind);
    QString list = QStringLiteral("(");
    for (int i = 0; i < FindFieldCount; ++i) {
        if (boxes[static_cast<size_t>(i)].Enabled && checks[static_cast<size_t>(i)] == 1)
            list += FindFieldTerm(kind, i);
    }
    // The blank is the operand the last "& " needs. It also makes the chain exactly ' ' when all
    // checked fields are empty, which the comparison for two empty texts relies on.
    list += QStringLiteral("' '");

    const QString t1 = TrimBlanks(text1);
    const QString t2 = TrimBlanks(text2);
    // Only the two fixed words can enter the criteria; anything but OR, in whatever case, counts
    // as AND.
    const QString word = TrimBlanks(andOr).compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("OR")
                             : QStringLiteral("AND");
    // The list already opens a parenthesis, so each comparison closes its own and the final "))"
    // also closes the outer one. The outer pair keeps an OR together when the criteria are
    // combined with other conditions.
    if (!t1.isEmpty() && !t2.isEmpty())
        return QLatin1Char('(') + list + QStringLiteral(" Like ") + pattern(t1) + QStringLiteral(") ") + word
               + QLatin1Char(' ') + list + QStringLiteral(" Like ") + pattern(t2) + QStringLiteral("))");
    // With one text filled, the joining word plays no part.
    if (!t1.isEmpty())
        return list + QStringLiteral(" Like ") + pattern(t1) + QLatin1Char(')');
    if (!t2.isEmpty())
        return list + QStringLiteral(" Like ") + pattern(t2) + QLatin1Char(')');
    return list + QStringLiteral(" Like ' ')");
}

void StoreFindState(FindStateType& state, const std::array<int16_t, FindFieldCount>& checks, const QString& text1,
                    const QString& text2, const QString& andOr)
{
    state.FieldChecks = checks;
    state.Text1 = text1.left(FindTextLength);
    state.Text2 = text2.left(FindTextLength);
    // Three characters hold the longer word, AND, in full.
    state.AndOr = andOr.left(3);
}

QString NextFindAndOr(const QString& caption)
{
    return caption == QLatin1String("AND") ? QStringLiteral("OR") : QStringLiteral("AND");
}

bool FindKeyRefused(QChar key)
{
    // This judges single typed keys only; pattern deals with the same characters when they arrive
    // by pasting.
    return key == QLatin1Char('\'') || key == QLatin1Char('[') || key == QLatin1Char('"');
}

const QStringList& FindSuggestions()
{
    // The list is built on the first call and then shared, so the returned reference stays valid.
    // The four "-" entries are ordinary items and count towards the positions.
    static const QStringList list{
        "Soldier", "Goblin", "Merfolk", "Orc", "Rats", "Zombie", "Dragon", "Thallid", "Thrull",
        "Griffin", "Minotaur", "Djinn", "Efreet", "Falcon", "Knight", "Wizard", "-",
        "Banding", "Flying", "Trample", "Phasing", "Flanking", "Rampage", "Regenerate",
        "Does not tap", "Protection From", "Walk", "-",
        "Draw", "Discard", "Ante", "Graveyard", "Become Owner", "Land", "Artifact", "Library", "Legend", "-",
        "Blue", "Black", "White", "Green", "Red", "Gold", "Multicolor", "-",
        "Island", "Swamp", "Plain", "Forest", "Mountain"};
    return list;
}
