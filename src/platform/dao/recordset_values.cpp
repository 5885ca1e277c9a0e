#include "platform/dao/recordset_data.h"

QVariant RecordsetData::convert(int i, const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const FieldDef& f = fields[i];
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
        const double r = vb::RoundHalfEven(d);
        double lo = -32768, hi = 32767;
        if (f.Type == FieldType::Long) {
            lo = -2147483648.0;
            hi = 2147483647.0;
        } else if (f.Type == FieldType::Byte) {
            lo = 0;
            hi = 255;
        } else if (f.Type == FieldType::Boolean) {
            return QVariant(r != 0 ? -1 : 0);
        }
        if (!(r >= lo && r <= hi))
            raise(vberr::Overflow);
        return QVariant(int(r));
    }
    case FieldType::Currency: {
        double d;
        number(d);
        if (!std::isfinite(d) || std::fabs(d) > 922337203685477.0)
            raise(vberr::Overflow);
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
        for (const char* fmt : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "M/d/yyyy H:mm:ss", "M/d/yyyy"}) {
            QDateTime dt = QDateTime::fromString(s, QLatin1String(fmt));
            if (dt.isValid())
                return dt;
        }
        raise(vberr::TypeMismatch);
    }
    case FieldType::Text: {
        const QString s = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
        if (f.Size > 0 && s.size() > f.Size)
            raise(vberr::FieldTooSmall);
        return s;
    }
    case FieldType::Memo:
        return v.toString();
    }
    return v;
}
