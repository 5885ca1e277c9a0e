#include "transfer/database_text.h"

#include "app/parse_number.h"
#include "db/database_kind.h"
#include "platform/dao/recordset.h"
#include "platform/text/text_codec.h"

#include <QFile>
#include <QStringEncoder>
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
        return QString::fromLatin1(WrittenAmount(value.toDouble()));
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
                made = WrittenAmount(double(v.Integer));
                text = std::string_view(made.constData(), size_t(made.size()));
            } else {
                const auto end = std::to_chars(number, number + sizeof number, v.Integer).ptr;
                text = std::string_view(number, size_t(end - number));
            }
            break;
        case Kinds::Real:
            made = WrittenAmount(v.Real);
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

DatabaseTextReader::DatabaseTextReader(const QString& text) : text_(text.toStdString()) {}

DatabaseTextReader::DatabaseTextReader(std::function<QString()> more) : done_(false)
{
    // (One encoder for every piece: a character whose halves two pieces give
    // is written whole.)
    auto encoder = std::make_shared<QStringEncoder>(QStringEncoder::Utf8);
    more_ = [more = std::move(more), encoder](std::string& bytes) {
        const QString piece = more();
        const size_t at = bytes.size();
        bytes.resize(at + size_t(encoder->requiredSpace(piece.size())));
        char* const end = encoder->appendToBuffer(bytes.data() + at, piece);
        bytes.resize(size_t(end - bytes.data()));
        return !piece.isEmpty();
    };
}

bool DatabaseTextReader::atLineEnd(qsizetype p) const
{
    return p >= qsizetype(text_.size()) || text_[size_t(p)] == '\r' || text_[size_t(p)] == '\n';
}

qsizetype DatabaseTextReader::skipLineEnd(qsizetype p)
{
    const qsizetype size = qsizetype(text_.size());
    if (p >= size)
        return p;
    if (text_[size_t(p)] == '\r' && p + 1 < size && text_[size_t(p + 1)] == '\n')
        p += 2;
    else
        p += 1;
    ++line_;
    return p;
}

namespace {
// Bytes read ahead of a record, and read position past which the text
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
        text_.erase(0, size_t(pos_));
        pos_ = 0;
    }
    while (!done_ && qsizetype(text_.size()) - pos_ < ahead)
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
        // A line end as the last byte read may be the CR of a CR LF.
        if (done_ || p + 1 < qsizetype(text_.size()))
            break;
        ahead *= 2;
    }
    const QString header = QString::fromUtf8(text_.data() + pos_, p - pos_);
    pos_ = skipLineEnd(p);
    return header;
}

int DatabaseTextReader::NextRecord(int fieldCount, std::vector<std::string_view>& fields)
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
        if (done_ || (pos_ + 1 < qsizetype(text_.size()) && !unclosed_))
            return n;
        pos_ = pos;
        line_ = line;
        ahead = 2 * (qsizetype(text_.size()) - pos_) + kReadAhead;
    }
}

int DatabaseTextReader::NextRecord(int fieldCount, std::vector<QString>& fields)
{
    const int n = NextRecord(fieldCount, views_);
    fields.resize(views_.size());
    for (size_t i = 0; i < views_.size(); ++i)
        fields[i] = views_[i].data() ? QString::fromUtf8(views_[i].data(), qsizetype(views_[i].size())) : QString();
    return n;
}

namespace {

bool isBlank(char c) { return c == ' '; }

// A field's value "" (not left null).
constexpr std::string_view kEmpty("", 0);
constexpr std::string_view kMissing("--");

} // namespace

void DatabaseTextReader::countLines(qsizetype from, qsizetype to)
{
    // A CR LF is one line end, counted at its LF (or at a CR the text read
    // so far ends with); a lone CR or LF is one each.
    const char* const t = text_.data();
    const qsizetype size = qsizetype(text_.size());
    for (const char* c = t + from; (c = static_cast<const char*>(std::memchr(c, '\n', size_t(to - (c - t))))); ++c)
        ++line_;
    for (const char* c = t + from; (c = static_cast<const char*>(std::memchr(c, '\r', size_t(to - (c - t))))); ++c)
        if (c + 1 >= t + size || c[1] != '\n')
            ++line_;
}

int DatabaseTextReader::parseRecord(int fieldCount, std::vector<std::string_view>& fields)
{
    // Every field is set below; those a short record leaves are null.
    fields.assign(size_t(std::max(fieldCount, 1)), std::string_view());
    if (unquoted_.size() < size_t(fieldCount) + 1)
        unquoted_.resize(size_t(fieldCount) + 1);
    recordLine_ = line_;
    const int startLine = line_;
    const char* const t = text_.data();
    const qsizetype size = qsizetype(text_.size());
    qsizetype p = pos_;

    // Empty line.
    if (atLineEnd(p)) {
        pos_ = skipLineEnd(p);
        return 0;
    }

    int taken = 0;
    bool lastQuoted = false;
    bool trailingComma = false;
    while (true) {
        while (p < size && isBlank(t[p]))
            ++p;
        if (atLineEnd(p)) {
            // A comma that ends the line gives no further field.
            if (!trailingComma && taken < fieldCount)
                fields[size_t(taken)] = kEmpty;
            if (!trailingComma)
                ++taken, lastQuoted = false;
            break;
        }
        trailingComma = false;
        if (t[p] == '"') {
            // The value is the bytes up to the closing quote; one that holds
            // a doubled quote is copied, run by run, into a text of the
            // field's own (those past the fields asked for share the last).
            std::string* copy = nullptr;
            const qsizetype first = p + 1;
            qsizetype run = first;  // where the bytes not copied yet begin
            qsizetype q = first;
            bool closed = false;
            while (q < size) {
                // To the next quote; the line breaks on the way are counted.
                const char* quote = static_cast<const char*>(std::memchr(t + q, '"', size_t(size - q)));
                const qsizetype to = quote ? qsizetype(quote - t) : size;
                countLines(q, to);
                q = to;
                if (q >= size)
                    break;
                if (q + 1 < size && t[q + 1] == '"') {
                    if (!copy) {
                        copy = &unquoted_[size_t(std::min(taken, fieldCount))];
                        copy->clear();
                    }
                    copy->append(t + run, size_t(q + 1 - run));
                    q += 2;
                    run = q;
                    continue;
                }
                qsizetype r = q + 1;
                while (r < size && isBlank(t[r]))
                    ++r;
                if (atLineEnd(r) || t[r] == ',') {
                    closed = true;
                    if (taken < fieldCount) {
                        if (copy) {
                            copy->append(t + run, size_t(q - run));
                            fields[size_t(taken)] = *copy;
                        } else {
                            fields[size_t(taken)] = std::string_view(t + first, size_t(q - first));
                        }
                    }
                    p = r;
                    break;
                }
                ++q;  // a quote inside an older file's value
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
                    fields[size_t(i)] = kEmpty;
                pos_ = skipLineEnd(e);
                return fieldCount;
            }
            ++taken;
            lastQuoted = true;
        } else {
            qsizetype q = p;
            while (!atLineEnd(q) && t[q] != ',')
                ++q;
            qsizetype e = q;
            while (e > p && isBlank(t[e - 1]))
                --e;
            if (taken < fieldCount)
                fields[size_t(taken)] = e > p ? std::string_view(t + p, size_t(e - p)) : kEmpty;
            ++taken;
            lastQuoted = false;
            p = q;
        }
        if (p < size && t[p] == ',') {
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
            fields[size_t(i)] = kMissing;
        return fieldCount;
    }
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
    // A UTF-8 file's bytes are read as they stand (a leading byte-order
    // mark dropped); a Windows-1252 file's are made UTF-8 a piece at a time.
    auto first = std::make_shared<bool>(true);
    return std::make_unique<DatabaseTextReader>(std::function<bool(std::string&)>([f, utf8, first](std::string& text) {
        const qsizetype n = f->read(0);
        if (n == 0)
            return false;
        QByteArrayView piece(f->buffer.constData(), n);
        if (*first && utf8 && piece.startsWith("\xEF\xBB\xBF"))
            piece = piece.sliced(3);
        *first = false;
        if (utf8) {
            text.append(piece.data(), size_t(piece.size()));
            return true;
        }
        QString decoded;
        textcodec::AppendWindows1252(decoded, piece);
        text += decoded.toStdString();
        return true;
    }));
}
