#include "playtest/master_card.h"

#include "db/card_vocabulary.h"
#include "platform/dao/recordset.h"

std::optional<MasterCardFacts> FindMasterCard(Recordset& master, const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    master.SetIndex(QStringLiteral("PrimaryKey"));
    master.Seek(QStringLiteral(">="), QVariant(name));
    if (master.NoMatch() || master.Value(QStringLiteral("Name")).toString() != name)
        return std::nullopt;
    MasterCardFacts facts;
    facts.PT = master.Value(QStringLiteral("P/T")).toString();
    QString color = master.Value(QStringLiteral("Color")).toString();
    facts.ColorCode = NormalizeFieldValue(QStringLiteral("Color"), color);
    facts.Picture = master.Value(QStringLiteral("Picture")).toString();
    return facts;
}
