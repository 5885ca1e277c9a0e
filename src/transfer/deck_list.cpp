#include "transfer/deck_list.h"

#include "platform/text/text_codec.h"
#include "platform/text/vb.h"
#include "search/quoted_literal.h"

namespace {

constexpr int MaxNameLength = 40;
constexpr int MaxNoteLength = 60;

// Names looked up in the default edition when a line gives no code.
const char* const kDefaultEditionNames[] = {
    "Forest", "Mountain", "Island", "Swamp", "Plains", "Disenchant", "Counterspell", "Incinerate", "Serra Angel",
};
const char* const kDefaultEdition = "4E";

bool isDefaultEditionName(const QString& name)
{
    for (const char* n : kDefaultEditionNames)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The entry the recordset is on, when there is one and its name begins with
// the card name (a plain prefix, case ignored).
bool acceptEntry(Recordset& master, const QString& name)
{
    if (master.NoMatch())
        return false;
    const QString entry = master.Value(QStringLiteral("Name")).toString();
    return entry.startsWith(name, Qt::CaseInsensitive);
}

} // namespace

QString ReadFileLine(const QByteArray& bytes, qsizetype& pos)
{
    QByteArray line;
    while (pos < bytes.size()) {
        const char c = bytes.at(pos++);
        if (c == '\n')
            break;
        if (c != '\r')
            line.append(c);
    }
    return textcodec::Decode(line);
}

QString DeckListEditionAlias(const QString& code)
{
    if (code == QLatin1String("PR") || code == QLatin1String("VS") || code == QLatin1String("VN") ||
        code == QLatin1String("V"))
        return QStringLiteral("P");
    if (code == QLatin1String("LE"))
        return QStringLiteral("LG");
    if (code == QLatin1String("MI") || code == QLatin1String("MG"))
        return QStringLiteral("MR");
    return code;
}

DeckListLine ParseDeckListLine(const QString& lineAsRead)
{
    DeckListLine out;
    out.AsRead = lineAsRead;
    if (lineAsRead.compare(QLatin1String("// Sideboard"), Qt::CaseInsensitive) == 0) {
        out.LineKind = DeckListLine::Kind::SideboardMarker;
        return out;
    }
    if (lineAsRead.startsWith(QLatin1String("//"))) {
        out.LineKind = DeckListLine::Kind::Comment;
        out.CommentText = TrimBlanks(lineAsRead.mid(2));
        return out;
    }
    out.LineKind = DeckListLine::Kind::NoCard;
    out.CommentText = lineAsRead;

    QString t = TrimBlanks(lineAsRead);
    if (t.isEmpty() || t.contains(QLatin1Char('[')) || t.contains(QLatin1Char('*')))
        return out;
    if (t.startsWith(QLatin1String("SB:"), Qt::CaseInsensitive)) {
        out.Sideboard = true;
        t = TrimBlanks(t.mid(3));
    }
    if (vb::Val(t) > 0 || t.startsWith(QLatin1Char('0'))) {
        const qsizetype blank = t.indexOf(QLatin1Char(' '));
        if (blank < 0)
            return out;
        out.Quantity = vb::CInt(vb::Val(t.left(blank)));
        t = TrimBlanks(t.mid(blank + 1));
    }
    const qsizetype gap = t.indexOf(QLatin1String("  "));
    if (gap < 0) {
        out.CardName = t.left(MaxNameLength);
    } else {
        out.CardName = t.left(gap).left(MaxNameLength);
        const QString r = TrimBlanks(t.mid(gap + 2));
        out.EditionCode = DeckListEditionAlias(r.left(2).toUpper());
        out.Note = TrimBlanks(r.mid(2)).left(MaxNoteLength);
    }
    if (out.CardName.isEmpty()) {
        out.Quantity = 1;
        out.Sideboard = false;
        out.EditionCode.clear();
        out.Note.clear();
        return out;
    }
    out.LineKind = DeckListLine::Kind::Card;
    out.CommentText.clear();
    return out;
}

bool FindMasterEntry(Recordset& master, const QString& cardName, const QString& editionCode)
{
    QString name = cardName;
    QString code = editionCode;
    while (!name.isEmpty()) {
        if (code.isEmpty() && isDefaultEditionName(name))
            code = QString::fromLatin1(kDefaultEdition);
        if (!code.isEmpty()) {
            master.Seek(QStringLiteral("="), name, code);
            if (master.NoMatch())
                master.Seek(QStringLiteral("="), name + QStringLiteral(" (1)"), code);
            if (master.NoMatch())
                master.Seek(QStringLiteral(">="), name, code);
        } else {
            master.Seek(QStringLiteral(">="), name);
        }
        if (acceptEntry(master, name))
            return true;
        if (!name.endsWith(QLatin1Char('s'), Qt::CaseInsensitive))
            return false;
        name.chop(1);
    }
    return false;
}

DeckListLine DeckListReader::Next()
{
    last_ = ReadFileLine(bytes_, pos_);
    ++line_;
    return ParseDeckListLine(last_);
}
