#include "db/db_fixture.h"

#include "platform/dao/table_def.h"
#include "support/card_file_builder.h"

namespace {

FieldDef fieldOf(const CardFieldDef& f)
{
    FieldDef d;
    d.Name = QString::fromLatin1(f.Name);
    switch (f.Type) {
    case CardFieldType::Integer:
        d.Type = FieldType::Integer;
        break;
    case CardFieldType::Text:
        d.Type = FieldType::Text;
        break;
    case CardFieldType::Memo:
        d.Type = FieldType::Memo;
        break;
    case CardFieldType::Currency:
        d.Type = FieldType::Currency;
        break;
    case CardFieldType::Date:
        d.Type = FieldType::Date;
        break;
    }
    d.Size = f.Size;
    d.AllowZeroLength = f.AllowZeroLength;
    return d;
}

} // namespace

DatabasePtr MakeCardsTable(const QString& path, const QStringList& fields)
{
    DatabasePtr db = CreateDatabase(path);
    TableDef cards(QStringLiteral("Cards"));
    for (const QString& f : fields) {
        const bool integer = f.compare("Qty", Qt::CaseInsensitive) == 0 || f.compare("Buy", Qt::CaseInsensitive) == 0;
        cards.Append(integer ? FieldDef::Integer(f) : FieldDef::Text(f, 40));
    }
    if (!fields.isEmpty())
        db->AppendTableDef(cards);
    else
        db->AppendTableDef(TableDef(QStringLiteral("Other")).Append(FieldDef::Text("X", 10)));
    db->Close();
    return db;
}

void MakeEarlierLayout(const QString& path, DatabaseKind kind, bool withIndex)
{
    DatabasePtr db = CreateDatabase(path);
    TableDef cards(QStringLiteral("Cards"));
    const auto layout = CardsLayout(kind);
    for (size_t i = 0; i + 1 < layout.size(); ++i)
        cards.Append(fieldOf(layout[i]));
    if (withIndex) {
        if (const CardIndexDef* ix = CardsIndex(kind)) {
            IndexDef d;
            d.Name = QString::fromLatin1(ix->Name);
            d.Fields = QString::fromLatin1(ix->Fields);
            d.Primary = ix->Primary;
            d.Unique = ix->Unique;
            cards.Append(d);
        }
    }
    db->AppendTableDef(cards);
    if (kind == DatabaseKind::Deck || kind == DatabaseKind::Inventory) {
        TableDef info(QStringLiteral("Info"));
        for (const CardFieldDef& f : InfoLayout())
            info.Append(fieldOf(f));
        db->AppendTableDef(info);
    }
    db->Close();
}

void AddRow(const QString& path, const std::map<QString, QVariant>& values)
{
    qvtest::CardFileBuilder(path).Row(values).Build();
}
