/*
 * Turns the filter and sort strings stored for a target back into dialog choices, and supplies the
 * reset, quick-edition and button-caption steps the dialog uses. ReadBackFilter cuts the filter
 * into its top-level AND clauses, finds the clauses holding a group's marker and reads that
 * group's values from them; the quantity rows are instead found by position in the whole string.
 * Edition and language rows are matched by index against the definitions in AppState, so the lists
 * in the dialog state hold one entry per definition row. Sort strings from storage and from Reset
 * go through the same splitter, which gives them the same length limit.
 */
#include "search/filter_read_back.h"

#include "app/app_state.h"
#include "db/card_vocabulary.h"
#include "platform/text/vb.h"
#include "search/quoted_literal.h"

#include <QSet>
#include <algorithm>

namespace {




// The part of a filter where a group's marker stands: the clauses (joined by
// AND at the top level) that contain the key. A filter written by the dialog
// gives exactly the group's own clause, so values of one group (an edition
// code "B", a language "F") are never taken for another group's.
QString scopeOf(const QStringList& pieces, const QString& key)
{
    // Several clauses can hold the key; they are joined again so that their values are read
    // together. No hit gives an empty text, in which nothing is found.
    QStringList hits;
    for (const QString& p : pieces) {
        if (p.contains(key))
            hits << p;
    }
    return hits.join(QStringLiteral(" AND "));
}

// The quote character is part of the selection: colours and editions are read with single quotes,
// languages with double quotes. Literals in the other style are ignored, and repeated values
// collapse in the set.
QSet<QString> literalsIn(const QString& text, QChar quote)
{
    QSet<QString> values;
    for (const FoundLiteral& lit : ScanQuotedLiterals(text)) {
        if (lit.Quote == quote)
            values.insert(lit.Value);
    }
    return values;
}

// The general format with 15 digits drops needless decimals, so 3.0 becomes "3" and 2.5 stays
// "2.5".
QString numberText(double v)
{
    return QString::number(v, 'g', 15);
}

} // namespace

// The limit counts kept entries, not commas: "[Name], , [Qty]" with maxFields 2 still gives Name
// and Qty. A limit of 0 gives an empty list.
QStringList SplitSortOrder(const QString& sortOrder, int maxFields)
{
    QStringList out;
    if (sortOrder.trimmed().isEmpty())
        return out;
    const QStringList parts = sortOrder.split(QLatin1Char(','));
    for (QString e : parts) {
        if (out.size() >= maxFields)
            break;
        e = e.trimmed();
        // Trimming has to come first, because entries are stored with a blank after the comma and
        // the bracket would not be found at the start. At most one bracket is removed at each end,
        // and "[]" becomes empty and is dropped.
        if (e.startsWith(QLatin1Char('[')))
            e.remove(0, 1);
        if (e.endsWith(QLatin1Char(']')))
            e.chop(1);
        if (!e.isEmpty())
            out << e;
    }
    return out;
}

QString DefaultSortOrder(int16_t target, const QStringList& columnFields)
{
    // n limits the columns looked at, not the fields added: a skipped column still uses up its
    // place and no later column replaces it.
    int n = 17;
    if (target == FilterDeck)
        n = 18;
    else if (target == FilterLanguage)
        n = 0;
    QString s = QStringLiteral("[Name]");
    for (int c = 0; c < n && c < columnFields.size(); ++c) {
        const QString& f = columnFields.at(c);
        // Name already leads the list, so taking its column too would sort by it twice. Field
        // names are compared without regard to case.
        if (f.isEmpty() || f.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0
            || f.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0
            || f.compare(QLatin1String("Flavor"), Qt::CaseInsensitive) == 0)
            continue;
        s += QStringLiteral(", [") + f + QLatin1Char(']');
    }
    return s;
}

QString ResetSortText(int16_t target)
{
    // ResetFilterDialog cuts this list to the target's maximum from the end, so the order here
    // also decides which fields survive. An unknown target gives an empty list.
    switch (target) {
    case FilterDeck:
        return QStringLiteral("[Sideboard], [Name], [Type], [Cost], [Color], [Qty], [Note], [Edition], [Rarity], "
                              "[P/T], [Value], [Tourney], [Misc], [LangName], [Lang], [Mana]");
    case FilterInventory:
        return QStringLiteral("[Name], [Edition], [Qty], [Buy], [Sell], [Value], [Note], [Color], [Rarity], "
                              "[Misc], [Artist], [Type], [Used], [LangName], [Lang], [Seq]");
    case FilterMaster:
        return QStringLiteral("[Name], [Color], [Edition], [Rarity], [Type], [P/T], [Cost], [Value], [Misc], "
                              "[Tourney], [Artist], [Picture], [Mana], [Seq]");
    case FilterLanguage:
        return QStringLiteral("[Name], [German], [French], [Italian], [Spanish], [Portuguese], [Chinese], [Note]");
    case TradeList:
        return QStringLiteral("[Edition], [Rarity], [Name], [qty], [buy], [sell], [Value], [color], [Note], "
                              "[Artist], [Misc], [Type], [used], [LangName], [Lang], [Seq]");
    default:
        return {};
    }
}

// A group whose marker is absent keeps its starting value. The marker is first sought in the whole
// filter, then the values are read from the matching clauses only.
FilterDialogState ReadBackFilter(int16_t target, const QString& filter, const QString& sortOrder,
                                 int16_t tradeListBuySell, const AppState& state)
{
    FilterDialogState d;
    const QStringList pieces = SplitTopLevelAnd(filter);
    const QChar single(QLatin1Char('\''));
    const QChar dbl(QLatin1Char('"'));

    // Languages.
    const int langs = LanguageRows(state);
    d.LangList.assign(static_cast<size_t>(langs), true);
    if (LanguageListEnabled(target)) {
        // NOT IN must be tested first, since such a clause also contains "[Lang] " and its
        // literals would otherwise be read as chosen languages. It stands for no language chosen.
        if (filter.contains(QLatin1String("[Lang] NOT IN"))) {
            std::fill(d.LangList.begin(), d.LangList.end(), false);
        } else if (filter.contains(QLatin1String("[Lang] "))) {
            const QSet<QString> found = literalsIn(scopeOf(pieces, QStringLiteral("[Lang] ")), dbl);
            for (int i = 0; i < langs; ++i)
                d.LangList[static_cast<size_t>(i)] =
                    found.contains(GetLanguageAbbr(state, state.LanguageDefs[static_cast<size_t>(i)].Name));
        }
    }

    // Spell types.
    if (filter.contains(QLatin1String("[Type] "))) {
        const QString scope = scopeOf(pieces, QStringLiteral("[Type] "));
        for (int i = 0; i < SpellTypeCount; ++i)
            d.SpellType[static_cast<size_t>(i)] = scope.contains(QLatin1String(SpellTypeMarkers[static_cast<size_t>(i)]));
    }

    // Sort list.
    d.SortList = SplitSortOrder(sortOrder, MaxSortFields(target));

    // Colours.
    if (filter.contains(QLatin1String("[Color] In"))) {
        const QSet<QString> found = literalsIn(scopeOf(pieces, QStringLiteral("[Color] In")), single);
        for (int i = 0; i < FilterColorCount; ++i)
            d.ColorBox[static_cast<size_t>(i)] = found.contains(QLatin1String(FilterColorCodes[static_cast<size_t>(i)]));
    }

    // Editions.
    const int editions = EditionRows(state);
    // The length comes from the current definitions, and all true is what remains when the filter
    // has no edition clause.
    d.EditionsList.assign(static_cast<size_t>(editions), true);
    if (filter.contains(QLatin1String("[Edition]"))) {
        if (filter.contains(QLatin1String("[Edition] NOT IN"))) {
            std::fill(d.EditionsList.begin(), d.EditionsList.end(), false);
            // 0 is the quick choice that selects nothing, which agrees with the cleared list.
            d.EditionQuickChoice = 0;
        } else {
            // Codes must equal a whole literal, case included. A stored code without a matching
            // definition is ignored, and an edition not named in the clause ends up unchecked.
            const QSet<QString> found = literalsIn(scopeOf(pieces, QStringLiteral("[Edition]")), single);
            for (int i = 0; i < editions; ++i)
                d.EditionsList[static_cast<size_t>(i)] = found.contains(state.EditionDefs[static_cast<size_t>(i)].Abbr);
        }
    }

    // Print formats.
    if (filter.contains(QLatin1String("[PrintFormat]"))) {
        const QString scope = scopeOf(pieces, QStringLiteral("[PrintFormat]"));
        // The quotes belong to the search text: without them, F would also be found inside "NF"
        // and both boxes would be checked.
        d.PFBox[0] = scope.contains(QLatin1String("\"F\""));
        d.PFBox[1] = scope.contains(QLatin1String("\"NF\""));
    }

    // Rarities.
    if (filter.contains(QLatin1String("[Rarity]"))) {
        const QString scope = scopeOf(pieces, QStringLiteral("[Rarity]"));
        d.RarityBox[0] = scope.contains(QLatin1String("\"C*\""));
        d.RarityBox[1] = scope.contains(QLatin1String("\"U\""));
        d.RarityBox[2] = scope.contains(QLatin1String("\"R*\""));
    }

    // Quantities.
    if (target == TradeList) {
        // The value is a bit mask: 1 checks row 1, 2 checks row 2, and 3 checks both. Row 0 is
        // left alone.
        d.Quantity[1].Checked = (tradeListBuySell & 1) != 0;
        d.Quantity[2].Checked = (tradeListBuySell & 2) != 0;
    } else if (target == FilterInventory) {
        for (int k = 0; k < QuantityRowCount; ++k) {
            const QString key = QLatin1String(QuantityFieldNames[static_cast<size_t>(k)]) + QLatin1Char(' ');
            const int p = filter.indexOf(key);
            if (p < 0)
                continue;
            QuantityRow& row = d.Quantity[static_cast<size_t>(k)];
            row.Checked = true;
            // In "Buy < 3" the key "Buy " is four characters long, so opAt lands on "<". A
            // character that is no known operator leaves the row's operator as it was.
            const int opAt = p + key.size();
            const QString op = filter.mid(opAt, 1);
            if (op == QLatin1String("<") || op == QLatin1String("=") || op == QLatin1String(">"))
                row.Operator = op;
            row.Text = numberText(vb::Val(filter.mid(opAt + 2, 2)));
            // The joining word stands before the condition, which may open
            // with a parenthesis of its own ("and (Sell = 0 OR ...").
            int q = p;
            if (q > 0 && filter.at(q - 1) == QLatin1Char('('))
                --q;
            // The three characters before the blank are taken: "and" fits exactly, while "or"
            // arrives as " or" and needs the trim. Row 0 has no joining word, and q >= 4 keeps the
            // start index from going negative. The comparison respects case, so the capital AND
            // between groups is not taken for a row's word.
            if (k > 0 && q >= 4) {
                const QString word = filter.mid(q - 4, 3).trimmed();
                if (word == QLatin1String("and") || word == QLatin1String("or"))
                    d.AndOrBtn[static_cast<size_t>(k)] = word;
            }
        }
    }
    return d;
}

FilterDialogState ReadBackFilter(int16_t target, const AppState& state)
{
    // Targets outside the array, and 0, read back as if nothing were stored. SortOrder is indexed
    // with the same target, so it must be as long as SelectFilter.
    if (target < 1 || target >= static_cast<int>(state.Paths.SelectFilter.size()))
        return ReadBackFilter(target, QString(), QString(), state.Settings.TradeListBuySell, state);
    return ReadBackFilter(target, state.Paths.SelectFilter[static_cast<size_t>(target)],
                          state.Paths.SortOrder[static_cast<size_t>(target)], state.Settings.TradeListBuySell, state);
}

void ResetFilterDialog(FilterDialogState& dialog, int16_t target, const AppState& state)
{
    dialog.ColorBox.fill(true);
    // The lists are assigned rather than filled, so they also take the length of the current
    // definitions.
    dialog.EditionsList.assign(static_cast<size_t>(EditionRows(state)), true);
    dialog.RarityBox.fill(true);
    dialog.PFBox.fill(true);
    dialog.SpellType.fill(true);
    dialog.LangList.assign(static_cast<size_t>(LanguageRows(state)), true);
    for (QuantityRow& row : dialog.Quantity)
        row.Checked = false;
    dialog.SortList = SplitSortOrder(ResetSortText(target), MaxSortFields(target));
}

void ApplyQuickEditionChoice(FilterDialogState& dialog, int16_t option, const AppState& state)
{
    const int n = EditionRows(state);
    // Earlier single choices are discarded; the option alone decides every row.
    dialog.EditionsList.assign(static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        const EditionInfo& e = state.EditionDefs[static_cast<size_t>(i)];
        bool on = false;
        // Flags is a bit mask, so one edition can belong to several options: Flags 3 is selected
        // by options 1 and 2 but not by 3. An option outside 1 to 5 selects nothing.
        switch (option) {
        case 1: on = (e.Flags & 2) != 0; break;
        case 2: on = (e.Flags & 1) != 0; break;
        case 3: on = (e.Flags & 4) != 0; break;
        case 4: on = e.InPrint != 0; break;
        case 5: on = true; break;
        default: on = false; break;
        }
        dialog.EditionsList[static_cast<size_t>(i)] = on;
    }
    dialog.EditionQuickChoice = option;
}

QString NextQtyOperator(const QString& caption)
{
    if (caption == QLatin1String("<"))
        return QStringLiteral("=");
    if (caption == QLatin1String("="))
        return QStringLiteral(">");
    if (caption == QLatin1String(">"))
        return QStringLiteral("<");
    // An unknown caption is returned as it is, so the button does not move on from it.
    return caption;
}

QString NextAndOrWord(const QString& caption)
{
    // Only lower-case "and" changes to "or". Lower case matters, because ReadBackFilter recognises
    // the joining words in that form only.
    return caption == QLatin1String("and") ? QStringLiteral("or") : QStringLiteral("and");
}

QString FilterDialogCaption(int16_t target)
{
    return target == TradeList ? QStringLiteral("Choose Tradelist Edition & Sort order") : QStringLiteral("Card Filter");
}
