#include "platform/dao/table_def.h"

#include "platform/dao/dao_connection.h"
#include "platform/text/vb_error.h"

QStringList IndexDef::FieldList() const
{
    QStringList out;
    const QStringList parts = Fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString p : parts) {
        p = p.trimmed();
        if (p.startsWith(QLatin1Char('+')) || p.startsWith(QLatin1Char('-')))
            p = p.mid(1).trimmed();
        if (p.startsWith(QLatin1Char('[')) && p.endsWith(QLatin1Char(']')))
            p = p.mid(1, p.size() - 2);
        if (!p.isEmpty())
            out << p;
    }
    return out;
}

int TableDef::FieldIndex(const QString& name) const
{
    for (int i = 0; i < Fields.size(); ++i)
        if (Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef& TableDef::Field(const QString& name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        dao::raise(vberr::ItemNotFound);
    return Fields[i];
}

const FieldDef& TableDef::Field(int position) const
{
    if (position < 0 || position >= Fields.size())
        dao::raise(vberr::ItemNotFound);
    return Fields[position];
}

bool TableDef::HasIndex(const QString& name) const
{
    for (const IndexDef& i : Indexes)
        if (i.Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const IndexDef& TableDef::Index(const QString& name) const
{
    for (const IndexDef& i : Indexes)
        if (i.Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    dao::raise(vberr::ItemNotFound);
}
