/*
 * Writes and reads records of three comma-separated fields, with commas and quotes inside a name
 * or value swapped for other characters. FieldTextLine joins the fields, with FieldTextValue
 * supplying the text of a stored value. FieldTextReader goes once through a text held in memory:
 * Next takes one record using readField and skipLineEnd, and all three move the same position and
 * line counter forward.
 */
#include "transfer/field_text.h"

#include "app/parse_number.h"

#include <cmath>

namespace {

const QChar Quote = QLatin1Char('"');
const QChar Grave = QLatin1Char('`');
const QChar Tilde = QLatin1Char('~');
const QChar Comma = QLatin1Char(',');

// After this a field holds no double quote, which is what lets readField end a quoted field at the
// next one.
QString escaped(QString s)
{
    s.replace(Comma, Tilde);
    s.replace(Quote, Grave);
    return s;
}

QString unescaped(QString s)
{
    s.replace(Tilde, Comma);
    s.replace(Grave, Quote);
    return s;
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// A number as the whole-database text files write it.
QString numberText(double d)
{
    // Infinity and NaN have no plain number form and give an empty text.
    if (!std::isfinite(d))
        return QString();
    return QString::fromLatin1(WrittenAmount(d));
}

} // namespace

QString FieldTextLine(const QString& name, const QString& edition, const QString& value)
{
    return Quote + escaped(name) + Quote + Comma + edition + Comma + Quote + escaped(value) + Quote;
}

QString FieldTextValue(const QString& fieldName, const QVariant& value)
{
    const bool isValue = fieldName.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0;
    if (value.isNull()) {
        return isValue ? QStringLiteral("0.00") : QString();
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    default:
        break;
    }
    const QString text = value.toString();
    if (isValue) {
        bool ok = false;
        // Text such as "inf" or "nan" can convert without an error, so the result must also be
        // finite; "abc" and "nan" both give 0.00.
        const double d = text.trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? numberText(d) : QStringLiteral("0.00");
    }
    return text;
}

void FieldTextReader::skipLineEnd()
{
    // pos_ is on CR or LF.
    if (text_.at(pos_) == QLatin1Char('\r') && pos_ + 1 < text_.size() && text_.at(pos_ + 1) == QLatin1Char('\n'))
        ++pos_;
    ++pos_;
    ++line_;
}

char16_t FieldTextReader::readField(QString* field)
{
    const qsizetype n = text_.size();
    while (pos_ < n && isBlank(text_.at(pos_)))
        ++pos_;
    field->clear();
    if (pos_ < n && text_.at(pos_) == Quote) {
        const qsizetype close = text_.indexOf(Quote, pos_ + 1);
        // Without a closing quote the field takes all the remaining text, and the position goes to
        // the end.
        const qsizetype end = close < 0 ? n : close;
        *field = text_.mid(pos_ + 1, end - pos_ - 1);
        // Line ends inside the quotes do not pass through skipLineEnd, so they are counted here to
        // keep the line numbers of later records right.
        line_ += int(field->count(QLatin1Char('\n')));
        pos_ = close < 0 ? n : close + 1;
        // What follows the closing quote up to the delimiter is dropped.
        while (pos_ < n && text_.at(pos_) != Comma && text_.at(pos_) != QLatin1Char('\r') && text_.at(pos_) != QLatin1Char('\n'))
            ++pos_;
    } else {
        const qsizetype start = pos_;
        while (pos_ < n && text_.at(pos_) != Comma && text_.at(pos_) != QLatin1Char('\r') && text_.at(pos_) != QLatin1Char('\n'))
            ++pos_;
        *field = text_.mid(start, pos_ - start).trimmed();
    }
    if (pos_ >= n)
        return 0;
    if (text_.at(pos_) == Comma) {
        ++pos_;
        return u',';
    }
    skipLineEnd();
    return u'\n';
}

bool FieldTextReader::Next(FieldTextRecord* record)
{
    const qsizetype n = text_.size();
    for (;;) {
        // Pass over empty lines (and lines of blanks).
        while (pos_ < n) {
            // Looks ahead without moving pos_, so a line that has content is left whole for
            // readField.
            qsizetype p = pos_;
            while (p < n && isBlank(text_.at(p)))
                ++p;
            if (p < n && (text_.at(p) == QLatin1Char('\r') || text_.at(p) == QLatin1Char('\n'))) {
                pos_ = p;
                skipLineEnd();
                continue;
            }
            if (p >= n)
                pos_ = n;
            break;
        }
        if (pos_ >= n)
            return false;
        FieldTextRecord r;
        r.Line = line_;
        QString fields[3];
        char16_t end = u',';
        // Stops at a line end, so a short record does not take fields from the next line: "Serra
        // Angel",4E ends after two fields and Value stays empty.
        for (int i = 0; i < 3 && end == u','; ++i)
            end = readField(&fields[i]);
        // Still a comma only when the third field ended in one; the rest of the line is then
        // unread and would otherwise become the next record.
        if (end == u',') {
            // Fields beyond the third are dropped with the rest of the line.
            while (pos_ < n && text_.at(pos_) != QLatin1Char('\r') && text_.at(pos_) != QLatin1Char('\n'))
                ++pos_;
            if (pos_ < n)
                skipLineEnd();
        }
        // The characters are put back only after the split, so a restored comma cannot divide a
        // field.
        r.Name = unescaped(fields[0]).trimmed();
        r.Edition = fields[1].trimmed();
        r.Value = unescaped(fields[2]);
        *record = r;
        return true;
    }
}
