#include "playtest/card_object.h"

#include <cmath>

#include "db/card_vocabulary.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb_color.h"
#include "playtest/zone_entry.h"

#include <algorithm>

namespace {
constexpr int32_t Black = 0;
constexpr int32_t White = 0xFFFFFF;
} // namespace

int32_t ReadableTextColor(int32_t background)
{
    return vb::ContrastRatio(background, White) >= vb::ContrastRatio(background, Black) ? White : Black;
}

QString CutToWidth(const QString& text, int width)
{
    return text.left(width);
}

QString StoredName(const CardObject& card)
{
    return CutToWidth(card.Name, CardObjectWidths::Name).leftJustified(CardObjectWidths::Name, QLatin1Char(' '));
}

int GetCardNumber(CardTable& table)
{
    for (int slot = 1; slot <= MaxCardObjects; ++slot) {
        CardObject& c = table[size_t(slot)];
        if (c.InUse != 0)
            continue;
        c.InUse = -1;
        c.Name.clear();
        c.PT.clear();
        c.Cost.clear();
        c.Picture.clear();
        c.HasCounter = 0;
        c.TextColor = 0;
        c.Owner = 0;
        c.FaceDown = 0;
        c.TappedOnEntry = 0;
        c.AutoUntap = -1;
        c.ColorCode.clear();
        return slot;
    }
    return -1;
}

namespace {

QString FieldText(Recordset& rs, const char* name)
{
    const QVariant v = rs.Value(QString::fromLatin1(name));
    return v.isNull() ? QString() : v.toString();
}

bool Counts(Recordset& rs, const QString& name)
{
    return !rs.NoMatch() && CardBaseName(FieldText(rs, "Name")).compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

PlaytestCardValues LookUpPlaytestCard(Recordset* master, const QString& name, const QString& edition)
{
    PlaytestCardValues v;
    if (!master || name.isEmpty())
        return v;
    bool found = false;
    if (!edition.isEmpty()) {
        master->Seek(QStringLiteral("="), name, edition);
        found = !master->NoMatch();
        if (!found) {
            master->Seek(QStringLiteral("="), name + QStringLiteral(" (1)"), edition);
            found = !master->NoMatch();
        }
        if (!found) {
            master->Seek(QStringLiteral("<="), name, edition);
            found = Counts(*master, name);
        }
        if (!found) {
            master->Seek(QStringLiteral(">="), name, edition);
            found = Counts(*master, name);
        }
    } else {
        master->Seek(QStringLiteral("<="), name);
        found = Counts(*master, name);
        if (!found) {
            master->Seek(QStringLiteral(">="), name);
            found = Counts(*master, name);
        }
    }
    if (!found)
        return v;
    v.Found = true;
    v.Text = FieldText(*master, "Text");
    v.Color = FieldText(*master, "Color");
    v.PT = FieldText(*master, "P/T");
    v.Cost = FieldText(*master, "Cost");
    v.Picture = FieldText(*master, "Picture");
    return v;
}

bool EntersTapped(const QString& rulesText)
{
    return rulesText.contains(QLatin1String("omes into play tapped"))
           || rulesText.contains(QLatin1String("begins tapped"));
}

QString PrintedCardName(const QString& name)
{
    QString n = name;
    if (n.left(12) == QLatin1String("Snow-Covered"))
        n = QStringLiteral("SC") + n.mid(12);
    if (n.left(22) == QLatin1String("Circle of Protection: "))
        n = QStringLiteral("CoP: ") + n.mid(22);
    return n;
}

QString ZoneEntryOfCard(const CardObject& card)
{
    return zone::MakeEntry(card.Name.trimmed(), card.Cost, card.Edition);
}

QString CoinResult(float r)
{
    return r <= 0.5f ? QStringLiteral("TAILS") : QStringLiteral("HEADS");
}

int DieResult(float r)
{
    // A draw just below 1 may round up in single precision.
    return std::clamp(int(r * 6.0f + 1.0f), 1, 6);
}
