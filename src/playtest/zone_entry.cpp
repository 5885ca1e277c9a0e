#include "playtest/zone_entry.h"

namespace zone {

namespace {
const QString Marker = QString::fromLatin1(FaceDownMarker);
}

bool IsFaceDown(const QString& entry)
{
    return entry.left(11) == Marker;
}

QString FaceUp(const QString& entry)
{
    return IsFaceDown(entry) ? entry.mid(12) : entry;
}

QString FaceDown(const QString& entry)
{
    return IsFaceDown(entry) ? entry : Marker + QLatin1Char('\t') + entry;
}

QString MakeEntry(const QString& name, const QString& cost, const QString& edition)
{
    const QString c = cost.trimmed();
    QString e = name + QLatin1Char('\t');
    if (!c.isEmpty())
        e += QLatin1Char('{') + c + QLatin1Char('}');
    e += QStringLiteral("\t|") + edition.trimmed();
    return e;
}

QString EntryName(const QString& entry)
{
    const QString e = FaceUp(entry);
    const qsizetype tab = e.indexOf(QLatin1Char('\t'));
    return tab < 0 ? e : e.left(tab);
}

QString EntryEdition(const QString& entry)
{
    const QString e = FaceUp(entry);
    const qsizetype at = e.indexOf(QStringLiteral("\t|"));
    return at < 0 ? QString() : e.mid(at + 2);
}

QString SpokenEntry(const QString& entry)
{
    if (IsFaceDown(entry))
        return QStringLiteral("face-down card");
    const QString name = EntryName(entry);
    QString cost = FaceUp(entry).section(QLatin1Char('\t'), 1, 1).trimmed();
    if (cost.startsWith(QLatin1Char('|')))
        cost.clear();  // no cost field: the edition follows the name
    if (cost.startsWith(QLatin1Char('{')) && cost.endsWith(QLatin1Char('}')))
        cost = cost.mid(1, cost.size() - 2).trimmed();
    return cost.isEmpty() ? name : name + QStringLiteral(", ") + cost;
}

} // namespace zone
