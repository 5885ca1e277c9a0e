#include "cardview/record_editor_values.h"

#include "db/card_vocabulary.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"

#include <cmath>

QString EditBoxText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

EditFieldValue ConvertEditText(const FieldDef& field, const QString& text, const QVariant& current)
{
    EditFieldValue out;
    switch (field.Type) {
    case FieldType::Integer: {
        const int16_t n = vb::CInt(vb::Val(text));
        if (n == 0 && current.isNull())
            return out;
        out.Write = true;
        out.Value = QVariant(int(n));
        return out;
    }
    case FieldType::Currency: {
        const double n = std::round(vb::Val(text) * 10000.0) / 10000.0;
        if (n == 0 && current.isNull())
            return out;
        out.Write = true;
        out.Value = QVariant(n);
        return out;
    }
    case FieldType::Text: {
        QString value = field.Size > 0 ? text.left(field.Size) : text;
        QString stored = NormalizeFieldValue(field.Name, value);
        out.Write = true;
        out.Value = (stored.isEmpty() && !field.AllowZeroLength) ? QVariant() : QVariant(stored);
        return out;
    }
    case FieldType::Memo:
        out.Write = true;
        out.Value = (text.isEmpty() && !field.AllowZeroLength) ? QVariant() : QVariant(text);
        return out;
    default:
        return out;
    }
}

void SaveCardRecord(Recordset& rs, const QList<FieldDef>& fields, const QStringList& texts, bool create)
{
    if (create)
        rs.AddNew();
    else
        rs.Edit();
    try {
        for (int i = 0; i < fields.size(); ++i) {
            const EditFieldValue v = ConvertEditText(fields[i], i < texts.size() ? texts[i] : QString(), rs.Value(i));
            if (v.Write)
                rs.SetValue(i, v.Value);
        }
        rs.Update();
    } catch (...) {
        rs.CancelUpdate();
        throw;
    }
}
