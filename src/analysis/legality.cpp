/*
 * Judges a deck, held as one entry per card copy, by the rules of one of four tournament formats
 * and writes the report lines. The format's table entry gives the Tourney markers to look for and
 * the edition bit, which picks the legal edition codes used by both the editions line and the
 * printing query. CheckDeckLegality counts the copies first, then runs its rules in a fixed order
 * over the same entries. It reaches no database itself: printings come through the lookup passed
 * in, and HasLegalPrinting answers that question from a master list.
 */
#include "analysis/legality.h"

#include "db/card_vocabulary.h"
#include "platform/dao/database.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/recordset.h"
#include "platform/text/caught.h"
#include "platform/text/vb_error.h"

#include <QHash>
#include <QSet>
#include <array>

const LegalityFormatInfo& LegalityFormatOf(int format)
{
    static const std::array<LegalityFormatInfo, 4> formats{{
        {QStringLiteral("Type I"), QStringLiteral("Checking deck for Type I legality:"), QStringLiteral("T1:R"),
         QStringLiteral("T1:B"), 1, false},
        {QStringLiteral("Type II"), QStringLiteral("Checking deck for Type II legality:"), QStringLiteral("T2:R"),
         QStringLiteral("T2:B"), 2, true},
        {QStringLiteral("Type 1.5"), QStringLiteral("Checking deck for Type I.5 (Classic-Restricted) legality:"),
         QString(), QStringLiteral("T15:B"), 1, false},
        {QStringLiteral("Extended"), QStringLiteral("Checking deck for DCI Extended format legality:"), QString(),
         QStringLiteral("E:B"), 4, false},
    }};
    // Only 1 to 4 reach their own entry; 0, 5 or a negative number take entry 0, so the index
    // stays inside the array.
    return formats[size_t(format >= 1 && format <= 4 ? format - 1 : 0)];
}

QStringList LegalityFormatItems()
{
    QStringList items;
    for (int f = 1; f <= 4; ++f)
        items.append(LegalityFormatOf(f).Item);
    return items;
}

QStringList LegalEditionCodes(const std::vector<EditionInfo>& editions, int count, uint8_t bit)
{
    QStringList codes;
    // The smaller of count and the vector's size is the bound, so a count beyond the vector reads
    // nothing past its end and a negative one gives no codes.
    const int n = std::min<int>(count, int(editions.size()));
    for (int i = 0; i < n; ++i)
        if (editions[size_t(i)].Flags & bit)
            codes.append(editions[size_t(i)].Abbr);
    return codes;
}

QString LegalEditionsText(const QStringList& codes)
{
    QStringList quoted;
    for (const QString& c : codes)
        quoted.append(QLatin1Char('\'') + c + QLatin1Char('\''));
    return quoted.join(QStringLiteral(", "));
}

QStringList LegalEditionsLines(const QString& list)
{
    const QString head = QStringLiteral("   (legal editions: ");
    if (list.size() <= 60)
        return {head + list + QLatin1Char(')')};
    // The list has more than 60 characters here, so indexes 49 to 59 exist. With one-letter codes
    // each entry takes five characters ("'A', "), the blanks sit at 4, 9 and so on, and the cut
    // falls at 49: ten codes on the first line.
    qsizetype cut = -1; // index of the last character of the first line
    for (qsizetype i = 49; i < 60 && cut < 0; ++i)
        if (list.at(i) == QLatin1Char(' '))
            cut = i;
    if (cut < 0)
        cut = list.lastIndexOf(QLatin1Char(' '), 48);
    if (cut < 0)
        cut = 59;
    return {head + list.left(cut + 1), QString(8, QLatin1Char(' ')) + list.mid(cut + 1) + QLatin1Char(')')};
}

bool IsBasicLand(const QString& name)
{
    static const QStringList basics{QStringLiteral("Plains"), QStringLiteral("Island"), QStringLiteral("Mountain"),
                                    QStringLiteral("Forest"), QStringLiteral("Swamp")};
    // "Snow-Covered" is 12 characters long, hence left(12). Both tests respect case.
    return basics.contains(name) || name.left(12) == QLatin1String("Snow-Covered");
}

namespace {

QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

} // namespace

LegalityResult CheckDeckLegality(int format, const std::vector<DeckCopy>& copies, const QStringList& legalCodes,
                                 const PrintingLookup& printed)
{
    const LegalityFormatInfo& f = LegalityFormatOf(format);
    LegalityResult r;
    // A rule reports a card once; the next rule stays silent about the card
    // reported last.
    QString lastReported;
    QSet<QString> reportedByRule;
    // Illegal is set even when the line is held back. lastReported outlives nextRule while the set
    // is cleared, so a card that was the last one reported under the limit of 4 gets no second
    // line if it is the first one found banned.
    auto report = [&](const QString& name, const QString& line) {
        r.Illegal = true;
        if (name != lastReported && !reportedByRule.contains(name))
            r.Lines.append(line);
        reportedByRule.insert(name);
        lastReported = name;
    };
    auto nextRule = [&] { reportedByRule.clear(); };

    QHash<QString, int64_t> perName;
    int64_t mainDeck = 0, sideboard = 0;
    for (const DeckCopy& c : copies) {
        // Sideboard and main deck share this count: 3 copies in one and 2 in the other make 5 and
        // break the limit of 4.
        ++perName[c.BaseName];
        if (c.InSideboard)
            ++sideboard;
        else
            ++mainDeck;
    }

    if (mainDeck < 60) {
        r.Lines.append(QStringLiteral("   Deck must have a minimum of 60 cards"));
        r.Illegal = true;
    }
    if (sideboard != 0 && sideboard != 15) {
        r.Lines.append(QStringLiteral("   Sideboard must have either 15 cards or 0 cards"));
        r.Illegal = true;
    }
    for (const DeckCopy& c : copies)
        if (perName.value(c.BaseName) > 4 && !IsBasicLand(c.BaseName))
            report(c.BaseName, QStringLiteral("   Cannot have more than 4 of ") + quoted(c.BaseName));
    nextRule();
    // An empty marker is contained in every text, so without this test a format that has no
    // restricted list would report each card held more than once.
    if (!f.Restricted.isEmpty())
        for (const DeckCopy& c : copies)
            if (c.MasterTourney.contains(f.Restricted) && perName.value(c.BaseName) > 1)
                report(c.BaseName,
                       QStringLiteral("   Cannot have more than 1 of ") + quoted(c.BaseName) + QStringLiteral(" in a deck (restricted)"));
    nextRule();
    for (const DeckCopy& c : copies)
        if (c.MasterTourney.contains(QLatin1String("X Pts.")) || c.MasterTourney.contains(QLatin1String("Ante")) ||
            c.MasterTourney.contains(f.Banned))
            report(c.BaseName, QStringLiteral("   Cannot have ") + quoted(c.BaseName) + QStringLiteral(" in a deck (banned)"));

    // Added before the printing lookup runs, so the report shows the editions even if that lookup
    // throws.
    r.Lines.append(LegalEditionsLines(LegalEditionsText(legalCodes)));

    nextRule();
    try {
        // Remembers the answer per base name, so the lookup runs once for each different card and
        // not once per copy.
        QHash<QString, bool> known;
        for (const DeckCopy& c : copies) {
            auto it = known.find(c.BaseName);
            if (it == known.end())
                it = known.insert(c.BaseName, printed(c.BaseName));
            if (!it.value())
                report(c.BaseName, QStringLiteral("   The card ") + quoted(c.BaseName) + QStringLiteral(" is out of print"));
        }
    } catch (const VbError& e) {
        // An error line replaces the verdict. Illegal keeps whatever the earlier rules set, so
        // callers must look at Failed before reading it as a final result.
        r.Lines.append(QStringLiteral("ERROR: ") + e.description());
        r.Failed = true;
        return r;
    } catch (...) {
        r.Lines.append(QStringLiteral("ERROR: ") + CaughtText());
        r.Failed = true;
        return r;
    }
    r.Lines.append(r.Illegal ? QStringLiteral("   ----- Deck is illegal! -----") : QStringLiteral("   ----- Deck is OK! -----"));
    return r;
}

bool HasLegalPrinting(Database& master, const QString& baseName, const QStringList& codes)
{
    // Without codes the query would end in "IN ()", which is not valid SQL.
    if (codes.isEmpty())
        throw VbError(vberr::InvalidCall, QStringLiteral("No edition is legal in this format."));
    QStringList marks;
    // The placeholders are filled by position: the name pattern must come first and the codes
    // after it, one for each "?" in marks.
    QVariantList params{EscapeJetPattern(baseName) + QLatin1Char('*')};
    for (const QString& c : codes) {
        marks.append(QStringLiteral("?"));
        params.append(c);
    }
    const QString sql = QStringLiteral("SELECT Name FROM Cards WHERE [Name] NOT Like '*(6x9)' AND [Name] Like ? AND [Edition] IN (") +
                        marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    RecordsetPtr rs = master.OpenRecordset(sql, RecordsetType::Snapshot, RecordsetOption::ReadOnly, params);
    bool found = false;
    while (!found && !rs->Eof()) {
        const QVariant v = rs->Value(0);
        // The pattern only narrows the rows to names that begin with baseName, so longer names
        // come back too; this comparison decides, and the first match ends the walk.
        found = CardBaseName(v.isNull() ? QString() : v.toString()) == baseName;
        rs->MoveNext();
    }
    rs->Close();
    return found;
}
