#include "transfer/database_text.h"

#include "db/database_kind.h"
#include "platform/dao/recordset.h"
#include "platform/text/text_codec.h"

#include <QFile>
#include <QStringDecoder>
#include <charconv>
#include <cstring>

namespace {

using F = DatabaseTextField;

const F kDeckOrder[] = {
    {"Qty", false},     {"Name", true},     {"Color", false},   {"Cost", false},      {"Type", true},
    {"P/T", false},     {"Sideboard", false}, {"Note", true},   {"Rarity", false},    {"Edition", false},
    {"Value", false},   {"Text", true},     {"Tourney", true},  {"Misc", true},       {"Mana", true},
    {"LangName", true}, {"Lang", true},     {"PrintFormat", true},
};
const F kInventoryOrder[] = {
    {"Qty", false},     {"Buy", false},     {"Sell", false},    {"Name", true},       {"Value", false},
    {"Rarity", false},  {"Edition", false}, {"Color", false},   {"Artist", true},     {"Note", true},
    {"Misc", true},     {"Type", true},     {"Used", false},    {"LangName", true},   {"Lang", true},
    {"Seq", true},      {"PrintFormat", true},
};
const F kMasterOrder[] = {
    {"Name", true},     {"Color", false},   {"Rarity", false},  {"Edition", false},   {"P/T", false},
    {"Value", false},   {"Type", true},     {"Cost", false},    {"Artist", true},     {"Flavor", true},
    {"Text", true},     {"Tourney", true},  {"Misc", true},     {"Picture", true},    {"Mana", true},
    {"Seq", true},      {"PrintFormat", true},
};
const F kLanguageOrder[] = {
    {"Name", true},     {"German", true},   {"French", true},   {"Italian", true},    {"Spanish", true},
    {"Portuguese", true}, {"Chinese", true}, {"Japanese", true}, {"Korean", true},    {"Note", true},
};

// A value in its field: between quotes (a quote written twice) when the
// field is quoted, or when it would not read back bare; else as it is.
void appendField(std::string& line, std::string_view v, bool quoted)
{
    // A bare value reads back as written only without these.
    bool needsQuotes = !v.empty() && (v.front() == ' ' || v.back() == ' ');
    for (size_t i = 0; i < v.size() && !needsQuotes; ++i)
        needsQuotes = v[i] == ',' || v[i] == '"' || v[i] == '\r' || v[i] == '\n';
    if (!quoted && !needsQuotes) {
        line += v;
        return;
    }
    line += '"';
    for (size_t from = 0;;) {
        const size_t q = v.find('"', from);
        line += v.substr(from, q == v.npos ? v.npos : q + 1 - from);
        if (q == v.npos)
            break;
        line += '"';
        from = q + 1;
    }
    line += '"';
}

// A real number in its shortest plain form with at most four decimals.
QByteArray realText(double d)
{
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, d, std::chars_format::fixed, 4).ptr;
    QByteArray s(digits, end - digits);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    if (s == "-0")
        s = "0";
    return s;
}

bool isBlank(QChar c) { return c == QLatin1Char(' '); }

} // namespace

std::span<const DatabaseTextField> DatabaseTextOrder(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Deck:
        return kDeckOrder;
    case DatabaseKind::Inventory:
        return kInventoryOrder;
    case DatabaseKind::Master:
        return kMasterOrder;
    case DatabaseKind::Language:
        return kLanguageOrder;
    default:
        return {};
    }
}

QString DatabaseTextHeader(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::Deck:
        return QStringLiteral(";Deck DB");
    case DatabaseKind::Inventory:
        return QStringLiteral(";Inventory DB");
    case DatabaseKind::Master:
        return QStringLiteral(";Master DB");
    case DatabaseKind::Language:
        return QStringLiteral(";Language DB");
    default:
        return QString();
    }
}

int DatabaseTextKindOfHeader(const QString& header)
{
    if (!header.startsWith(QLatin1Char(';')))
        return -1;
    const QString word = header.mid(1, 3);
    if (word.compare(QLatin1String("Dec"), Qt::CaseInsensitive) == 0)
        return KindNumber(DatabaseKind::Deck);
    if (word.compare(QLatin1String("Inv"), Qt::CaseInsensitive) == 0)
        return KindNumber(DatabaseKind::Inventory);
    if (word.compare(QLatin1String("Mas"), Qt::CaseInsensitive) == 0)
        return KindNumber(DatabaseKind::Master);
    if (word.compare(QLatin1String("Lan"), Qt::CaseInsensitive) == 0)
        return KindNumber(DatabaseKind::Language);
    return 0;
}

QString DatabaseTextValue(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::fromLatin1(realText(value.toDouble()));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    default:
        return value.toString();
    }
}

QStringList DatabaseTextFieldNames(DatabaseKind kind)
{
    QStringList names;
    for (const DatabaseTextField& f : DatabaseTextOrder(kind))
        names << QString::fromLatin1(f.Name);
    return names;
}

std::vector<DatabaseTextColumn> DatabaseTextColumns(DatabaseKind kind, const Recordset& rs)
{
    std::vector<DatabaseTextColumn> columns;
    for (const DatabaseTextField& f : DatabaseTextOrder(kind)) {
        DatabaseTextColumn c;
        c.Position = rs.FieldIndex(QString::fromLatin1(f.Name));
        if (c.Position >= 0)
            c.Type = rs.FieldInfo(c.Position).Type;
        columns.push_back(c);
    }
    return columns;
}

void AppendDatabaseTextLine(std::string& line, DatabaseKind kind, const Recordset& rs, const std::vector<DatabaseTextColumn>& columns)
{
    using Kinds = dao::StoredValue::Kinds;
    const std::span<const DatabaseTextField> order = DatabaseTextOrder(kind);
    char number[24];
    for (size_t i = 0; i < order.size(); ++i) {
        if (i)
            line += ',';
        const DatabaseTextColumn c = i < columns.size() ? columns[i] : DatabaseTextColumn();
        const dao::StoredValue v = c.Position >= 0 ? rs.Stored(c.Position) : dao::StoredValue();
        std::string_view text;
        QByteArray made;
        switch (v.Kind) {
        case Kinds::Null:
            break;
        case Kinds::Integer:
            // An integer of a real field is written as that real number is.
            if (c.Type == FieldType::Currency || c.Type == FieldType::Double || c.Type == FieldType::Single) {
                made = realText(double(v.Integer));
                text = std::string_view(made.constData(), size_t(made.size()));
            } else {
                const auto end = std::to_chars(number, number + sizeof number, v.Integer).ptr;
                text = std::string_view(number, size_t(end - number));
            }
            break;
        case Kinds::Real:
            made = realText(v.Real);
            text = std::string_view(made.constData(), size_t(made.size()));
            break;
        case Kinds::Text:
            if (c.Type != FieldType::Date) {
                text = std::string_view(v.Data, size_t(v.Size));
                break;
            }
            [[fallthrough]];
        default:
            made = DatabaseTextValue(rs.Value(c.Position)).toUtf8();
            text = std::string_view(made.constData(), size_t(made.size()));
        }
        appendField(line, text, order[i].Quoted);
    }
}

bool DatabaseTextReader::atLineEnd(qsizetype p) const
{
    return p >= text_.size() || text_.at(p) == QLatin1Char('\r') || text_.at(p) == QLatin1Char('\n');
}

qsizetype DatabaseTextReader::skipLineEnd(qsizetype p)
{
    if (p >= text_.size())
        return p;
    if (text_.at(p) == QLatin1Char('\r') && p + 1 < text_.size() && text_.at(p + 1) == QLatin1Char('\n'))
        p += 2;
    else
        p += 1;
    ++line_;
    return p;
}

namespace {
// Characters read ahead of a record, and read position past which the text
// before it is let go.
constexpr qsizetype kReadAhead = 256 * 1024;
constexpr qsizetype kLetGoAt = 1024 * 1024;
// Bytes of the file per piece.
constexpr qint64 kPieceBytes = 1024 * 1024;
} // namespace

void DatabaseTextReader::fill(qsizetype ahead)
{
    if (done_)
        return;
    if (pos_ >= kLetGoAt) {
        // The text before the read position is let go in place: the buffer
        // keeps its room, so the pieces that follow need no new memory.
        const qsizetype keep = text_.size() - pos_;
        QChar* d = text_.data();
        std::memmove(d, d + pos_, size_t(keep) * sizeof(QChar));
        text_.truncate(keep);
        pos_ = 0;
    }
    while (!done_ && text_.size() - pos_ < ahead)
        done_ = !more_(text_);
}

QString DatabaseTextReader::ReadHeader()
{
    qsizetype ahead = kReadAhead;
    qsizetype p = pos_;
    while (true) {
        fill(ahead);
        p = pos_;
        while (!atLineEnd(p))
            ++p;
        // A line end as the last character read may be the CR of a CR LF.
        if (done_ || p + 1 < text_.size())
            break;
        ahead *= 2;
    }
    const QString header = text_.mid(pos_, p - pos_);
    pos_ = skipLineEnd(p);
    return header;
}

int DatabaseTextReader::NextRecord(int fieldCount, std::vector<QString>& fields)
{
    qsizetype ahead = kReadAhead;
    while (true) {
        fill(ahead);
        const qsizetype pos = pos_;
        const int line = line_;
        unclosed_ = false;
        const int n = parseRecord(fieldCount, fields);
        // A record that reached the end of the text read so far may go on in
        // the next piece: it is read again with more text.
        if (done_ || (pos_ + 1 < text_.size() && !unclosed_))
            return n;
        pos_ = pos;
        line_ = line;
        ahead = 2 * (text_.size() - pos_) + kReadAhead;
    }
}

namespace {

// Sets a field to a piece of the text in the room it already has (the
// caller's strings are used again from record to record, so a file's fields
// need no new memory once its first records are read).
void setField(QString& field, QStringView piece)
{
    field.resize(0);
    field.append(piece);
}

// The fields from `taken` on, left null.
void leaveFields(std::vector<QString>& fields, int taken)
{
    for (size_t i = size_t(std::max(taken, 0)); i < fields.size(); ++i)
        fields[i] = QString();
}

} // namespace

int DatabaseTextReader::parseRecord(int fieldCount, std::vector<QString>& fields)
{
    fields.resize(size_t(std::max(fieldCount, 1)));
    // (Every field is set below; those a short record leaves are null.)
    recordLine_ = line_;
    const int startLine = line_;
    qsizetype p = pos_;

    // Empty line.
    if (atLineEnd(p)) {
        pos_ = skipLineEnd(p);
        leaveFields(fields, 0);
        return 0;
    }

    int taken = 0;
    bool lastQuoted = false;
    bool trailingComma = false;
    while (true) {
        while (p < text_.size() && isBlank(text_.at(p)))
            ++p;
        if (atLineEnd(p)) {
            // A comma that ends the line gives no further field.
            if (!trailingComma && taken < fieldCount)
                fields[taken].resize(0);
            if (!trailingComma)
                ++taken, lastQuoted = false;
            break;
        }
        trailingComma = false;
        if (text_.at(p) == QLatin1Char('"')) {
            // (A field past those asked for is read into a scratch string.)
            QString& value = taken < fieldCount ? fields[taken] : scratch_;
            value.resize(0);
            qsizetype q = p + 1;
            bool closed = false;
            while (q < text_.size()) {
                // The characters up to the next quote or line break, in one piece.
                qsizetype plain = q;
                while (plain < text_.size() && text_.at(plain) != QLatin1Char('"') && text_.at(plain) != QLatin1Char('\r')
                       && text_.at(plain) != QLatin1Char('\n'))
                    ++plain;
                if (plain > q) {
                    value += QStringView(text_).mid(q, plain - q);
                    q = plain;
                    continue;
                }
                const QChar c = text_.at(q);
                if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                    // A line break inside the value.
                    if (c == QLatin1Char('\n') || q + 1 >= text_.size() || text_.at(q + 1) != QLatin1Char('\n'))
                        ++line_;
                    value += c;
                    ++q;
                    continue;
                }
                if (c != QLatin1Char('"')) {
                    value += c;
                    ++q;
                    continue;
                }
                if (q + 1 < text_.size() && text_.at(q + 1) == QLatin1Char('"')) {
                    value += c;
                    q += 2;
                    continue;
                }
                qsizetype r = q + 1;
                while (r < text_.size() && isBlank(text_.at(r)))
                    ++r;
                if (atLineEnd(r) || text_.at(r) == QLatin1Char(',')) {
                    closed = true;
                    p = r;
                    break;
                }
                value += c; // a quote inside an older file's value
                ++q;
            }
            if (!closed) {
                unclosed_ = true;
                // Never closed: this field and all after it are "", and the
                // record is its own line.
                line_ = startLine;
                qsizetype e = pos_;
                while (!atLineEnd(e))
                    ++e;
                for (int i = taken; i < fieldCount; ++i)
                    fields[i].clear();
                pos_ = skipLineEnd(e);
                return fieldCount;
            }
            ++taken;
            lastQuoted = true;
        } else {
            qsizetype q = p;
            while (!atLineEnd(q) && text_.at(q) != QLatin1Char(','))
                ++q;
            qsizetype e = q;
            while (e > p && isBlank(text_.at(e - 1)))
                --e;
            if (taken < fieldCount)
                setField(fields[taken], QStringView(text_).mid(p, e - p));
            ++taken;
            lastQuoted = false;
            p = q;
        }
        if (p < text_.size() && text_.at(p) == QLatin1Char(',')) {
            ++p;
            trailingComma = true;
            continue;
        }
        break;
    }
    // Past the end of the line.
    while (!atLineEnd(p))
        ++p;
    pos_ = skipLineEnd(p);

    if (taken >= fieldCount)
        return fieldCount;
    if (!lastQuoted && !trailingComma) {
        for (int i = taken; i < fieldCount; ++i)
            fields[i] = QStringLiteral("--");
        return fieldCount;
    }
    leaveFields(fields, taken);
    return taken;
}

namespace {

// The length of the bytes up to the last place where a character may begin
// (a byte that is not a UTF-8 continuation byte, looked for among the last
// four), so a piece never ends inside a character.
qsizetype wholeCharacters(QByteArrayView bytes)
{
    for (qsizetype i = bytes.size() - 1; i >= 0 && i >= bytes.size() - 4; --i)
        if ((uchar(bytes.at(i)) & 0xC0) != 0x80)
            return uchar(bytes.at(i)) < 0x80 ? i + 1 : i;
    return bytes.size();
}

// A text file read a piece at a time into one buffer, kept for the whole
// file: the memory of every piece is the memory of the first.
struct FilePieces {
    QFile file;
    QByteArray buffer;
    // Reads the next piece after the `kept` bytes at the buffer's start;
    // the bytes now in the buffer, 0 at the end or on an error.
    qsizetype read(qsizetype kept)
    {
        if (buffer.size() < kPieceBytes + kept)
            buffer.resize(kPieceBytes + kept);
        const qint64 n = file.read(buffer.data() + kept, kPieceBytes);
        return n <= 0 ? 0 : kept + qsizetype(n);
    }
};

// Whether the whole file is UTF-8: one pass over its bytes.
bool wholeFileIsUtf8(FilePieces& f)
{
    qsizetype kept = 0;
    while (const qsizetype have = f.read(kept)) {
        const QByteArrayView bytes(f.buffer.constData(), have);
        const qsizetype whole = wholeCharacters(bytes);
        if (!textcodec::IsValidUtf8(bytes.first(whole)))
            return false;
        // (at most three bytes of a character the next piece ends)
        kept = have - whole;
        std::memmove(f.buffer.data(), f.buffer.constData() + whole, size_t(kept));
    }
    return textcodec::IsValidUtf8(QByteArrayView(f.buffer.constData(), kept)) && f.file.error() == QFileDevice::NoError;
}

} // namespace

std::unique_ptr<DatabaseTextReader> OpenDatabaseTextFile(const QString& path, QString* error)
{
    auto f = std::make_shared<FilePieces>();
    f->file.setFileName(path);
    if (!f->file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f->file.errorString();
        return nullptr;
    }
    const bool utf8 = wholeFileIsUtf8(*f);
    if (f->file.error() != QFileDevice::NoError || !f->file.seek(0)) {
        if (error)
            *error = f->file.errorString();
        return nullptr;
    }
    // The decoder keeps a character a piece ends inside for the next one,
    // and drops a leading byte-order mark.
    auto decoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
    return std::make_unique<DatabaseTextReader>(std::function<bool(QString&)>([f, utf8, decoder](QString& text) {
        const qsizetype n = f->read(0);
        if (n == 0)
            return false;
        const QByteArrayView piece(f->buffer.constData(), n);
        if (!utf8) {
            textcodec::AppendWindows1252(text, piece);
            return true;
        }
        const qsizetype at = text.size();
        text.resize(at + decoder->requiredSpace(n));
        const QChar* end = decoder->appendToBuffer(text.data() + at, piece);
        text.resize(end - text.constData());
        return true;
    }));
}
