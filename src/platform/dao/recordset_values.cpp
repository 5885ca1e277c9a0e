/*
 * Converts values to the types of a recordset's fields and reads rows back from SQLite statements,
 * cutting long values short. On the way in, convert rounds, range-checks or parses by the field's
 * declared type. On the way out, readRow calls readValue for each field, which cuts long values a
 * query computes and leaves stored columns to DaoConnection. For a row with stored values too long
 * to load, boundedRow first takes their opening bytes through blob handles, then selects the rest
 * and records the cut fields in cutValues.
 */
#include "platform/dao/recordset_data.h"

#include <QStringDecoder>

// Invalid and Null values come back as an empty QVariant for every field type, Required or not.
// Other values either fit the field's type or raise a mismatch, overflow or size error.
QVariant RecordsetData::convert(int i, QVariant v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const FieldDef& f = fields[i];
    // True counts as -1, so it keeps that value in a number field. Text must be a whole number
    // literal once trimmed: "12.5" passes, while "12 kg" and empty text raise a type mismatch.
    auto number = [&](double& out) {
        switch (v.typeId()) {
        case QMetaType::Bool:
            out = v.toBool() ? -1 : 0;
            return;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Long:
            out = v.toDouble();
            return;
        default: {
            bool ok = false;
            const QString s = v.toString().trimmed();
            out = s.toDouble(&ok);
            if (!ok)
                raise(vberr::TypeMismatch);
        }
        }
    };
    switch (f.Type) {
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::Byte:
    case FieldType::Boolean: {
        double d;
        number(d);
        // Rounding comes before the range check, so a Byte accepts 255.4 as 255 but overflows on
        // 255.6, which becomes 256.
        const double r = vb::RoundHalfEven(d);
        double lo = -32768, hi = 32767;
        if (f.Type == FieldType::Long) {
            lo = -2147483648.0;
            hi = 2147483647.0;
        } else if (f.Type == FieldType::Byte) {
            lo = 0;
            hi = 255;
        } else if (f.Type == FieldType::Boolean) {
            // Tested after rounding: 0.4 is stored as 0, 0.6 as -1.
            return QVariant(r != 0 ? -1 : 0);
        }
        // Written as a negated range so that NaN, for which both comparisons are false, overflows
        // too and never reaches the cast to int.
        if (!(r >= lo && r <= hi))
            raise(vberr::Overflow);
        return QVariant(int(r));
    }
    case FieldType::Currency: {
        double d;
        number(d);
        if (!std::isfinite(d) || std::fabs(d) > 922337203685477.0)
            raise(vberr::Overflow);
        // Keeps four decimals: 1.23456 is scaled to 12345.6, rounded to 12346 and returned as
        // 1.2346.
        return QVariant(std::round(d * 10000.0) / 10000.0);
    }
    case FieldType::Double:
    case FieldType::Single: {
        double d;
        number(d);
        return QVariant(d);
    }
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        const QString s = v.toString().trimmed();
        // The whole text must match one of these formats. Month comes before day with slashes, so
        // 3/4/2024 is the fourth of March; a format without a time gives midnight. A plain number
        // matches none and raises a mismatch.
        for (const char* fmt : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "M/d/yyyy H:mm:ss", "M/d/yyyy"}) {
            QDateTime dt = QDateTime::fromString(s, QLatin1String(fmt));
            if (dt.isValid())
                return dt;
        }
        raise(vberr::TypeMismatch);
    }
    case FieldType::Text: {
        if (v.typeId() == QMetaType::QString) {
            // Kept as given (no copy of the text).
            if (f.Size > 0 && static_cast<const QString*>(v.constData())->size() > f.Size)
                raise(vberr::FieldTooSmall);
            return v;
        }
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 is stored as "0.3". The size
        // check then applies to this text.
        const QString s = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
        if (f.Size > 0 && s.size() > f.Size)
            raise(vberr::FieldTooSmall);
        return s;
    }
    case FieldType::Memo:
        return v.typeId() == QMetaType::QString ? v : QVariant(v.toString());
    }
    return v;
}

namespace {

// The first `bytes` bytes of a text in an encoding, as text: a character cut
// at the end is left out.
QString textPrefix(const char* data, qsizetype bytes, QStringConverter::Encoding encoding)
{
    // The decoder holds an unfinished sequence back, waiting for more bytes, and is discarded with
    // it, so the result may have fewer characters than expected.
    QStringDecoder decode(encoding);
    return decode(QByteArrayView(data, bytes));
}

} // namespace

// column is the position in the statement and field the index in the set; they differ when a rowid
// comes first. A base column below zero marks a value the query computes.
QVariant RecordsetData::readValue(sqlite3_stmt* st, int column, int field) const
{
    if (baseColumn.value(field, -1) < 0)
        return readBuiltValue(st, column, fields[field].Type, typeKnown[field], conn->path());
    return DaoConnection::columnValue(st, column, fields[field].Type, typeKnown[field]);
}

// Uses only its arguments, so the reading thread of readComputedApart can call it without touching
// the recordset.
QVariant RecordsetData::readBuiltValue(sqlite3_stmt* st, int column, FieldType fieldType, bool known, const QString& path)
{
    const int type = sqlite3_column_type(st, column);
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        // As stored by the statement (no conversion), and its length.
        const char* data = type == SQLITE_TEXT ? reinterpret_cast<const char*>(sqlite3_column_text(st, column))
                                               : static_cast<const char*>(sqlite3_column_blob(st, column));
        // Asked after the text or blob pointer is fetched, so for text this is the length in
        // UTF-8. A value of exactly LongValuePrefix bytes is still returned whole.
        const int bytes = sqlite3_column_bytes(st, column);
        if (bytes > dao::LongValuePrefix) {
            dao::TellLongValues(path, false);
            if (type == SQLITE_BLOB)
                return QByteArray(data, dao::LongValuePrefix);
            return textPrefix(data, dao::LongValuePrefix, QStringConverter::Utf8);
        }
    }
    return DaoConnection::columnValue(st, column, fieldType, known);
}

// first is the number of leading columns to skip, such as 1 for a statement that selects the rowid
// before the fields.
void RecordsetData::readRow(sqlite3_stmt* st, int first, QVariantList& row) const
{
    const int n = int(fields.size());
    row.clear();
    row.reserve(n);
    for (int i = 0; i < n; ++i)
        row.append(readValue(st, first + i, i));
}

QVariantList RecordsetData::boundedRow(qint64 rowid, bool& missing) const
{
    const int n = int(fields.size());
    // The select list is rebuilt from one SQL item per field, which a computed set doesn't have.
    if (table.isEmpty() || itemSql.size() != n)
        dao::raiseSqlite(nullptr, SQLITE_TOOBIG);
    // Which stored values are too long to load, and their first bytes: a
    // blob handle learns a value's length from the row's header and reads
    // only the pages of its beginning.
    std::vector<QByteArray> prefix(static_cast<size_t>(n));
    {
        dao::LayerStatementScope own(conn->db());
        const QByteArray tableName = table.toUtf8();
        for (int i = 0; i < n; ++i) {
            if (baseColumn[i] < 0)
                continue;
            sqlite3_blob* blob = nullptr;
            const QByteArray column = def.Fields[baseColumn[i]].Name.toUtf8();
            const int rc = sqlite3_blob_open(conn->db(), "main", tableName.constData(), column.constData(), rowid, 0, &blob);
            if (rc == SQLITE_OK && sqlite3_blob_bytes(blob) > dao::GuardedValueLimit) {
                QByteArray bytes(dao::LongValuePrefix, Qt::Uninitialized);
                const int read = sqlite3_blob_read(blob, bytes.data(), int(bytes.size()), 0);
                // Closed before the result is checked, so a failed read doesn't leave the handle
                // open when the error is raised.
                sqlite3_blob_close(blob);
                if (read != SQLITE_OK)
                    dao::raiseSqlite(conn->db(), read, conn->path());
                // A non-null prefix marks the field as long for both loops below.
                prefix[size_t(i)] = bytes;
            } else {
                // A failed open leaves a null handle, which is harmless to close. The prefix stays
                // null, so the field is read normally.
                sqlite3_blob_close(blob);  // no text or blob there (or a short one)
            }
        }
    }
    // The row with the kind of each long value in its place, in one
    // statement: the engine passes a long value once on its way to the
    // fields stored after it.
    const QString qt = dao::quoteIdent(table);
    // With fields a and b of table T, b being long, this gives SELECT a, typeof(T.b), so column i
    // still belongs to field i.
    QStringList items;
    for (int i = 0; i < n; ++i)
        items << (prefix[size_t(i)].isNull() ? itemSql[i]
                                             : QStringLiteral("typeof(%1.%2)").arg(qt, dao::quoteIdent(def.Fields[baseColumn[i]].Name)));
    dao::UserQueryScope userQuery(conn->db(), untrusted);
    StatementScope scope(conn->db(),
                         conn->cached(QStringLiteral("SELECT %1 FROM %2 WHERE %2.rowid = ?1").arg(items.join(QStringLiteral(", ")), qt)),
                         conn->path());
    sqlite3_bind_int64(scope.get(), 1, rowid);
    switch (scope.StepOrTooLong()) {
    case StatementScope::Stepped::Done:
        missing = true;
        return {};
    case StatementScope::Stepped::TooLong:
        // A value the query computes from a long one cannot be read at all.
        dao::raiseSqlite(nullptr, SQLITE_TOOBIG);
    case StatementScope::Stepped::Row:
        break;
    }
    QVariantList row;
    row.reserve(n);
    bool cut = false;
    for (int i = 0; i < n; ++i) {
        if (prefix[size_t(i)].isNull()) {
            row.append(readValue(scope.get(), i, i));
            continue;
        }
        const bool text = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(scope.get(), i)), "text") == 0;
        row.append(text ? QVariant(storedText(prefix[size_t(i)])) : QVariant(prefix[size_t(i)]));
        cutValues.emplace(rowid, i);
        cut = true;
    }
    missing = false;
    if (cut)
        dao::TellLongValues(conn->path(), true);
    return row;
}

// A blob handle gives bytes in the file's own encoding, whereas sqlite3_column_text converts to
// UTF-8; hence the lookup here.
QString RecordsetData::storedText(const QByteArray& bytes) const
{
    const QByteArray encoding = fileEncoding();
    const QStringConverter::Encoding e = encoding == "UTF-16le"   ? QStringConverter::Utf16LE
                                         : encoding == "UTF-16be" ? QStringConverter::Utf16BE
                                                                  : QStringConverter::Utf8;
    return textPrefix(bytes.constData(), bytes.size(), e);
}

QByteArray RecordsetData::fileEncoding() const
{
    dao::LayerStatementScope own(conn->db());
    StatementScope scope(conn->db(), conn->cached(QStringLiteral("PRAGMA encoding")), conn->path());
    // The name is copied into the byte array before the scope ends, as the engine's pointer
    // doesn't outlive the statement's row.
    return scope.Step() ? QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(scope.get(), 0))) : QByteArray("UTF-8");
}
