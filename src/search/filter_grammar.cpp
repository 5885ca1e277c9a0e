#include "search/filter_grammar.h"

#include "app/app_state.h"
#include "app/settings_keys.h"
#include "db/card_vocabulary.h"
#include "platform/text/vb.h"
#include "search/quoted_literal.h"

#include <QRegularExpression>
#include <cmath>

namespace {

const QChar SingleQuote(QLatin1Char('\''));
const QChar DoubleQuote(QLatin1Char('"'));

// Stored Type values per spell-type entry (Creature has none: it is written
// as the Like conditions below).
const std::array<QStringList, SpellTypeCount>& spellTypeValues()
{
    static const std::array<QStringList, SpellTypeCount> values{
        QStringList{"Artifact", "Mono Artifact", "Poly Artifact", "Continuous Artifact", "Legd Art"},
        QStringList{"Instant"},
        QStringList{"Interrupt"},
        QStringList{"Land", "Legd Land"},
        QStringList{"Sorcery"},
        QStringList{},
        QStringList{"Enchantment", "Character"},
        QStringList{"Echt Crt", "Echt Perm", "Echt Art", "Echt Dead", "Echt Ech", "Echt Land", "Echt Wall",
                    "Echt World"},
        QStringList{"Mana Source"},
    };
    return values;
}

const QString CreatureLikes = QStringLiteral(
    "[Type] Like \"Smn*\" OR [Type] Like \"Creature*\" OR [Type] Like \"Artf Crt\" OR "
    "[Type] Like \"Legd Artf Crt\" OR [Type] Like \"Artifact Creature*\"");

bool flagAt(const std::vector<bool>& flags, int i)
{
    // Rows the dialog has no entry for count as chosen.
    return i >= static_cast<int>(flags.size()) || flags[static_cast<size_t>(i)];
}




QString editionClause(const FilterDialogState& d, const AppState& state)
{
    const int n = EditionRows(state);
    QStringList selected;
    QStringList all;
    for (int i = 0; i < n; ++i) {
        const QString code = QuotedLiteral(state.EditionDefs[static_cast<size_t>(i)].Abbr, SingleQuote);
        all << code;
        if (flagAt(d.EditionsList, i))
            selected << code;
    }
    if (selected.size() == n)
        return {};
    if (selected.isEmpty())
        return QStringLiteral("[Edition] NOT IN (") + all.join(QStringLiteral(", ")) + QLatin1Char(')');
    return QStringLiteral("[Edition] IN (") + selected.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString colorClause(const FilterDialogState& d)
{
    QStringList codes;
    for (int i = 0; i < FilterColorCount; ++i) {
        if (d.ColorBox[static_cast<size_t>(i)])
            codes << QuotedLiteral(QLatin1String(FilterColorCodes[static_cast<size_t>(i)]), SingleQuote);
    }
    if (codes.size() == FilterColorCount)
        return {};
    if (codes.isEmpty())
        return QStringLiteral("[Color] In ('')");
    return QStringLiteral("[Color] In (") + codes.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString quantityCondition(const QString& field, const QString& op, int n)
{
    const QString num = QString::number(n);
    // Empty counts are stored as Null and mean 0: they satisfy "= 0" and "< n".
    if (op == QLatin1String("=") && n == 0)
        return QStringLiteral("(%1 = 0 OR %1 IS NULL)").arg(field);
    if (op == QLatin1String("<") && n >= 1)
        return QStringLiteral("(%1 < %2 OR %1 IS NULL)").arg(field, num);
    return field + QLatin1Char(' ') + op + QLatin1Char(' ') + num;
}

QString quantityClause(const FilterDialogState& d)
{
    QString joined;
    bool any = false;
    for (int k = 0; k < QuantityRowCount; ++k) {
        const QuantityRow& row = d.Quantity[static_cast<size_t>(k)];
        if (!row.Checked)
            continue;
        QString op = row.Operator;
        if (op != QLatin1String("<") && op != QLatin1String("=") && op != QLatin1String(">"))
            op = QStringLiteral(">");
        const QString cond = quantityCondition(QLatin1String(QuantityFieldNames[static_cast<size_t>(k)]), op,
                                               QuantityNumber(row.Text));
        if (any) {
            const QString word = d.AndOrBtn[static_cast<size_t>(k)] == QLatin1String("and") ? QStringLiteral("and")
                                                                                            : QStringLiteral("or");
            joined += QLatin1Char(' ') + word + QLatin1Char(' ');
        }
        joined += cond;
        any = true;
    }
    if (!any)
        return {};
    return QLatin1Char('(') + joined + QLatin1Char(')');
}

QString spellTypeClause(const FilterDialogState& d)
{
    int count = 0;
    for (bool b : d.SpellType)
        count += b ? 1 : 0;
    if (count == 0 || count == SpellTypeCount)
        return {};
    QStringList values;
    for (int i = 0; i < SpellTypeCount; ++i) {
        if (i == CreatureSpellType || !d.SpellType[static_cast<size_t>(i)])
            continue;
        for (const QString& v : spellTypeValues()[static_cast<size_t>(i)])
            values << QuotedLiteral(v, DoubleQuote);
    }
    const QString t = values.isEmpty() ? QString()
                                       : QStringLiteral("[Type] In (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!d.SpellType[CreatureSpellType])
        return t;
    if (t.isEmpty())
        return QLatin1Char('(') + CreatureLikes + QLatin1Char(')');
    return QLatin1Char('(') + t + QStringLiteral(" OR ") + CreatureLikes + QLatin1Char(')');
}

QString rarityClause(const FilterDialogState& d, bool u1AsRare)
{
    const auto& r = d.RarityBox;
    if (r[0] && r[1] && r[2])
        return {};
    QStringList parts;
    if (r[0])
        parts << QStringLiteral("[Rarity] Like \"C*\"");
    if (r[1]) {
        parts << (u1AsRare ? QStringLiteral("[Rarity] = \"U\" or [Rarity] = \"U2\" or [Rarity] = \"U3\" or "
                                            "[Rarity] = \"U4\"")
                           : QStringLiteral("[Rarity] = \"U\" or [Rarity] = \"U1\"  or [Rarity] = \"U2\" or "
                                            "[Rarity] = \"U3\" or [Rarity] = \"U4\""));
    }
    if (r[2])
        parts << (u1AsRare ? QStringLiteral("[Rarity] Like \"R*\" or [Rarity] = \"U1\"")
                           : QStringLiteral("[Rarity] Like \"R*\""));
    if (parts.isEmpty())
        return QStringLiteral("([Rarity] IN (\"\"))");
    return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// Both formats chosen: every card, also a row stored without a format.
const QString BothPrintFormats = QStringLiteral("([PrintFormat] = \"F\" OR [PrintFormat] = \"NF\" OR [PrintFormat] IS NULL)");

QString printFormatClause(const FilterDialogState& d)
{
    if (d.PFBox[0] && d.PFBox[1])
        return BothPrintFormats;
    QStringList parts;
    if (d.PFBox[0])
        parts << QStringLiteral("[PrintFormat] = \"F\"");
    if (d.PFBox[1])
        parts << QStringLiteral("[PrintFormat] = \"NF\"");
    if (parts.isEmpty())
        return QStringLiteral("([PrintFormat] IN (\"\"))");
    return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString languageClause(const FilterDialogState& d, const AppState& state)
{
    const int n = LanguageRows(state);
    QStringList selected;
    QStringList all;
    for (int i = 0; i < n; ++i) {
        const QString abbr =
            QuotedLiteral(GetLanguageAbbr(state, state.LanguageDefs[static_cast<size_t>(i)].Name), DoubleQuote);
        all << abbr;
        if (flagAt(d.LangList, i))
            selected << abbr;
    }
    if (selected.size() == n)
        return {};
    if (selected.isEmpty())
        return QStringLiteral("[Lang] NOT IN (") + all.join(QStringLiteral(", ")) + QLatin1Char(')');
    return QStringLiteral("[Lang] IN (") + selected.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

QString BuildSortOrder(const QStringList& sortList)
{
    QStringList parts;
    for (const QString& e : sortList) {
        // No field name holds a bracket: such an entry names no field.
        if (!e.isEmpty() && !e.contains(QLatin1Char('[')) && !e.contains(QLatin1Char(']')))
            parts << QLatin1Char('[') + e + QLatin1Char(']');
    }
    return parts.join(QStringLiteral(", "));
}

int QuantityNumber(const QString& text)
{
    double v = vb::RoundHalfEven(vb::Val(text));
    if (!(v > 0))
        return 0;
    return v > 32767 ? 32767 : static_cast<int>(v);
}

QString BuildSelectFilter(const FilterDialogState& dialog, int16_t target, const AppState& state)
{
    QStringList clauses;
    auto add = [&](const QString& c) {
        if (!c.isEmpty())
            clauses << c;
    };
    add(editionClause(dialog, state));
    add(colorClause(dialog));
    if (target != TradeList)
        add(quantityClause(dialog));
    add(spellTypeClause(dialog));
    add(rarityClause(dialog, IsOn(state.Settings.CountU1AsRare)));
    add(printFormatClause(dialog));
    if (LanguageListEnabled(target))
        add(languageClause(dialog, state));
    return QStringLiteral("WHERE ") + clauses.join(QStringLiteral(" AND "));
}

int16_t BuildTradeListBuySell(const FilterDialogState& dialog)
{
    int16_t flags = 0;
    if (dialog.Quantity[1].Checked)
        flags |= 1;
    if (dialog.Quantity[2].Checked)
        flags |= 2;
    return flags == 0 ? int16_t(3) : flags;
}

void StoreFilter(AppState& state, int16_t target, const FilterDialogState& dialog)
{
    if (target < 1 || target >= static_cast<int>(state.Paths.SortOrder.size()))
        return;
    state.Paths.SortOrder[static_cast<size_t>(target)] = BuildSortOrder(dialog.SortList);
    if (target == TradeList)
        state.Settings.TradeListBuySell = BuildTradeListBuySell(dialog);
    state.Paths.SelectFilter[static_cast<size_t>(target)] = BuildSelectFilter(dialog, target, state);
}

QString UpgradeStoredFilter(const QString& filter)
{
    QString s = filter;
    // Both earlier shapes compare with NULL, which few filters name: the
    // patterns are only built and run for those.
    if (s.contains(QLatin1String("NULL"))) {
        static const QRegularExpression equalsZero(QStringLiteral("\\((Qty|Buy|Sell) = NULL OR \\1 = 0\\)"));
        static const QRegularExpression lessThan(QStringLiteral("\\((Qty|Buy|Sell) < (\\d+) OR \\1 = NULL\\)"));
        s.replace(equalsZero, QStringLiteral("(\\1 = 0 OR \\1 IS NULL)"));
        s.replace(lessThan, QStringLiteral("(\\1 < \\2 OR \\1 IS NULL)"));
    }
    s.replace(QStringLiteral("([PrintFormat] = \"F\" OR [PrintFormat] = \"NF\")"), BothPrintFormats);
    return s;
}

void UpgradeStoredFilters(AppState& state)
{
    for (const SettingKey& k : SettingKeys())
        if (k.Form == SettingForm::Filter) {
            QString& filter = *std::get<QString*>(FieldOf(k, state));
            filter = UpgradeStoredFilter(filter);
        }
}
