#include "playtest/sideboard_deck.h"

#include "db/card_database.h"
#include "db/card_vocabulary.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "platform/ui/ui_services.h"
#include "playtest/zone_entry.h"

#include <algorithm>

namespace {

constexpr int MaxDeckLines = 300;

int Copies(const QVariant& v)
{
    if (v.isNull())
        return 0;
    return std::max(0, int(vb::RoundHalfEven(v.toDouble())));
}

} // namespace

Outcome LoadSideboardDeck(CommandQuestions& questions, const QString& path, SideboardDeck& out)
{
    out = SideboardDeck{};
    if (GetDBKind(path, questions) != DatabaseKind::Deck)
        return Outcome::RefusedBecause(QStringLiteral("You can only load Deck database types."), msgstyle::Information);
    try {
        DatabasePtr db = OpenDatabase(path, false, true);
        RecordsetPtr cards = db->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Table);
        for (; !cards->Eof(); cards->MoveNext()) {
            const QString entry = zone::MakeEntry(CardBaseName(cards->Value(QStringLiteral("Name")).toString()),
                                                  cards->Value(QStringLiteral("Cost")).toString(),
                                                  cards->Value(QStringLiteral("Edition")).toString());
            const int side = Copies(cards->Value(QStringLiteral("Sideboard")));
            const int main = std::max(0, Copies(cards->Value(QStringLiteral("Qty"))) - side);
            for (int i = 0; i < main; ++i)
                out.Deck.append(entry);
            for (int i = 0; i < side; ++i)
                out.Sideboard.append(entry);
            out.DeckCount += main;
            out.SideboardCount += side;
            if (out.DeckCount > MaxDeckLines || out.SideboardCount > MaxDeckLines)
                return Outcome::FailedWith(QStringLiteral("Error: Deck too large (>300 cards)"), 0,
                                           msgstyle::Information);
        }
        cards->Close();
        db->Close();
    } catch (const std::exception& e) {
        const auto* vb = dynamic_cast<const VbError*>(&e);
        return Outcome::FailedWith(QStringLiteral("Deck Load Error\r") +
                                   (vb ? vb->description() : QString::fromUtf8(e.what())));
    }
    return Outcome::Finished();
}

void MoveSelectedLines(QStringList& from, const QList<int>& selectedRows, QStringList& to)
{
    for (int i = int(from.size()) - 1; i >= 0; --i) {
        if (!selectedRows.contains(i))
            continue;
        to.append(from.at(i));
        from.removeAt(i);
    }
}

QString CardDetailsRtf(Recordset* master, const QString& line, int tabTwips)
{
    if (line.isEmpty() || !master)
        return {};
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    const QString name = tab >= 0 ? line.left(tab).trimmed() : QString();
    const QString edition = zone::EntryEdition(line);
    master->SetIndex(QStringLiteral("PrimaryKey"));
    master->Seek(QStringLiteral("="), name, edition);
    if (master->NoMatch())
        master->Seek(QStringLiteral("="), name + QStringLiteral(" (1)"), edition);
    if (master->NoMatch()) {
        master->Seek(QStringLiteral(">="), name, edition);
        // The nearest key is this card only when its base name is the name.
        if (master->NoMatch() ||
            CardBaseName(master->Value(QStringLiteral("Name")).toString()).compare(name, Qt::CaseInsensitive) != 0)
            return {};
    }
    auto field = [&](const char* f) { return master->Value(QString::fromLatin1(f)).toString(); };
    const QString color = field("Color").toUpper();
    QString colorWord;
    if (color == QLatin1String("B"))
        colorWord = QStringLiteral("Black ");
    else if (color == QLatin1String("U"))
        colorWord = QStringLiteral("Blue ");
    else if (color == QLatin1String("G"))
        colorWord = QStringLiteral("Green ");
    else if (color == QLatin1String("W"))
        colorWord = QStringLiteral("White ");
    else if (color == QLatin1String("R"))
        colorWord = QStringLiteral("Red ");
    else if (color == QLatin1String("GLD"))
        colorWord = QStringLiteral("Multicolor ");
    const QString rarity = field("Rarity").left(1).toUpper();
    const QString rarityWord = rarity == QLatin1String("C")   ? QStringLiteral("Common")
                               : rarity == QLatin1String("R") ? QStringLiteral("Rare")
                                                              : QStringLiteral("Uncomm.");
    QString rtf = QStringLiteral("{\\rtf1\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0\\fprq2 Arial;}"
                                 "{\\f1\\fnil\\fcharset0\\fprq2 MagicSymbols;}"
                                 "{\\f2\\fswiss\\fcharset0\\fprq2 Goudy Medieval;}}"
                                 "\\pard\\plain \\widctlpar\\tx");
    rtf += QString::number(tabTwips) + QStringLiteral("{\\b\\f2\\fs22 ") + name + QStringLiteral("     }\\tab\\par");
    rtf += QStringLiteral("\\f1 ") + field("Cost") + QStringLiteral("\\par ");
    rtf += QStringLiteral("\\fs16\\f0 ") + colorWord + ExpandCardType(field("Type")) + QStringLiteral("\\tab ") +
           rarityWord + QStringLiteral("\\par ");
    rtf += field("Edition") + QStringLiteral("    ") + field("Tourney") + QLatin1Char(' ') + field("Misc") +
           QStringLiteral("\\tab ") + field("P/T") + QStringLiteral("\\par\\par ");
    rtf += field("Text") + QStringLiteral("\\par\\par \\par }");
    return rtf;
}
