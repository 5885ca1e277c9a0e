/*
 * Holds the built-in grid columns and sort orders of the four database kinds and turns single
 * column entries into stored text and back. BuiltInColumnLayout picks the table of a kind and
 * layoutOf copies it into a ColumnLayout. ColumnEntryText writes one display position as
 * comma-separated text, and ReadColumnEntry takes such text apart again, changing the layout only
 * once its numbers have converted. No state is kept here; the layouts belong to the callers.
 */
#include "app/column_layout.h"

#include "platform/text/vb.h"
#include "platform/text/vb_error.h"

#include <cmath>

namespace {

// One row of a built-in table. The row's index becomes the display position, so reordering rows
// moves grid columns.
struct Column {
    const char* name;
    int16_t width;
};

constexpr Column MasterColumns[] = {
    {"Name", 2100}, {"Color", 672}, {"Rarity", 672}, {"Edition", 672}, {"P/T", 432}, {"Value", 588},
    {"Type", 1500}, {"Cost", 624}, {"Artist", 800}, {"Text", 2088}, {"Flavor", 1200}, {"Tourney", 504},
    {"Misc", 516}, {"Picture", 1200}, {"Mana", 432}, {"Seq", 432}, {"PrintFormat", 624},
};
constexpr Column InventoryColumns[] = {
    {"Name", 1920}, {"Qty", 432}, {"Buy", 432}, {"Sell", 432}, {"Value", 636}, {"Rarity", 408},
    {"Edition", 480}, {"Color", 456}, {"Note", 852}, {"Artist", 1080}, {"Misc", 900}, {"Type", 1044},
    {"Used", 450}, {"LangName", 900}, {"Lang", 636}, {"Seq", 432}, {"PrintFormat", 624},
};
constexpr Column DeckColumns[] = {
    {"Name", 1920}, {"Qty", 420}, {"Color", 456}, {"Cost", 624}, {"Type", 1044}, {"P/T", 432},
    {"Sideboard", 372}, {"Note", 480}, {"Rarity", 408}, {"Edition", 552}, {"Value", 588}, {"Text", 2148},
    {"Tourney", 1188}, {"Misc", 600}, {"LangName", 1920}, {"Lang", 624}, {"Mana", 420}, {"PrintFormat", 624},
};
constexpr Column LanguageColumns[] = {
    {"Name", 1920}, {"German", 1920}, {"French", 1920}, {"Italian", 1920}, {"Spanish", 1920},
    {"Portuguese", 1920}, {"Chinese", 1920}, {"Japanese", 1920}, {"Korean", 1920}, {"Note", 800},
};

// Copies a table into the first N positions and gives them all the same visibility. N must not
// exceed ColumnLayout::Size, which the deck table fills exactly with its 18 rows; positions past N
// keep an empty name, zero width and zero visibility.
template <size_t N>
ColumnLayout layoutOf(const Column (&cols)[N], int16_t visible)
{
    ColumnLayout l;
    for (size_t i = 0; i < N; ++i) {
        l.Name[i] = QString::fromLatin1(cols[i].name);
        l.Width[i] = cols[i].width;
        l.Visible[i] = visible;
    }
    return l;
}

} // namespace

// These counts repeat the lengths of the tables above by hand, so adding a column to a table means
// raising its count here as well.
int ColumnEntryCount(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Deck: return 18;
    case DatabaseKind::Inventory: return 17;
    case DatabaseKind::Master: return 17;
    case DatabaseKind::Language: return 10;
    default: return 0;
    }
}

ColumnLayout BuiltInColumnLayout(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Deck: return layoutOf(DeckColumns, 1);
    case DatabaseKind::Inventory: return layoutOf(InventoryColumns, 1);
    case DatabaseKind::Master: return layoutOf(MasterColumns, 1);
    case DatabaseKind::Language: return layoutOf(LanguageColumns, -1);
    default: return ColumnLayout{};
    }
}

// Earlier fields outrank later ones. The brackets let a name with a slash, such as P/T, stand as
// one field name. The deck order leaves out Text and the master order leaves out Text and Flavor.
QString BuiltInSortOrder(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Deck:
        return QStringLiteral("[Name], [Type], [Cost], [Color], [Qty], [Note], [Edition], [Rarity], [P/T], [Value], "
                              "[Tourney], [Sideboard], [Misc], [LangName], [Lang], [Mana], [PrintFormat]");
    case DatabaseKind::Inventory:
        return QStringLiteral("[Name], [Edition], [Qty], [Buy], [Sell], [Value], [Note], [Color], [Rarity], [Misc], "
                              "[Artist], [Type], [Used], [LangName], [Lang], [Seq], [PrintFormat]");
    case DatabaseKind::Master:
        return QStringLiteral("[Name], [Color], [Edition], [Rarity], [Type], [P/T], [Cost], [Value], [Misc], "
                              "[Tourney], [Artist], [Picture], [Mana], [Seq], [PrintFormat]");
    case DatabaseKind::Language:
        return QStringLiteral("[Name], [German], [French], [Italian], [Spanish], [Portuguese], [Chinese], "
                              "[Japanese], [Korean], [Note]");
    default:
        return QString();
    }
}

// Sorts by edition, then rarity, then name; the older order has the same fields but starts with
// the name.
QString TradeListSortOrder()
{
    return QStringLiteral("[Edition], [Rarity], [Name], [Qty], [Buy], [Sell], [Value], [Color], [Note], [Artist], "
                          "[Misc], [Type], [Used], [LangName], [Lang], [Seq], [PrintFormat]");
}

QString OldTradeListSortOrder()
{
    return QStringLiteral("[Name], [Qty], [Buy], [Sell], [Value], [Color], [Edition], [Rarity], [Note], [Artist], "
                          "[Misc], [Type], [Used], [LangName], [Lang], [Seq], [PrintFormat]");
}

QString ColumnEntryText(const ColumnLayout& layout, int entry)
{
    if (entry < 0 || entry >= ColumnLayout::Size)
        return QString();
    return layout.Name[entry] + u',' + QString::number(layout.Width[entry]) + u','
        + QString::number(layout.Visible[entry]);
}

bool ReadColumnEntry(const QString& text, ColumnLayout& layout, int entry)
{
    if (entry < 0 || entry >= ColumnLayout::Size)
        return false;
    const int first = text.indexOf(u',');
    // In "Name,2100,1" the commas are at 4 and 9, so the width is the four characters from 5 and
    // the visibility starts at 10. "Name,1" has no second comma: the width stays as it was and 1
    // is the visibility.
    const int second = first < 0 ? -1 : text.indexOf(u',', first + 1);
    const int last = text.lastIndexOf(u',');
    try {
        int16_t width = layout.Width[entry];
        if (second >= 0)
            width = vb::CInt(vb::Val(text.mid(first + 1, second - first - 1)));
        // Visibility is what follows the second comma; with fewer commas,
        // what follows the last one (or the whole value).
        const int visibleFrom = second >= 0 ? second + 1 : last + 1;
        // The sign is dropped, so a language column written as -1 comes back as 1 and is still
        // shown. This conversion comes before the assignments below because it can throw too, and
        // a refused entry must leave the layout untouched.
        const int16_t visible = vb::CInt(std::fabs(vb::Val(text.mid(visibleFrom))));
        if (first >= 0)
            layout.Name[entry] = text.left(first);
        layout.Width[entry] = width;
        layout.Visible[entry] = visible;
        return true;
    } catch (const VbError&) {
        return false;
    }
}
