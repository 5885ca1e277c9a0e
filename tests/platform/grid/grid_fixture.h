#pragma once

#include "db/grid_slot.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/table_def.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "platform/grid/shown_rows_model.h"
#include "support/card_file_builder.h"
#include "support/test_support.h"

#include <QApplication>
#include <QString>
#include <memory>

namespace gridtest {

// A card file with n rows: Name "Card 00001" ..., Edition "E" + (i % 7),
// Qty i % 5, Value i / 100, Note "" (Text 5).
inline QString makeCards(const QString& path, int n)
{
    TableDef t(QStringLiteral("Cards"));
    t.Append(FieldDef::Text("Name", 20, false))
        .Append(FieldDef::Text("Edition", 10))
        .Append(FieldDef::Integer("Qty"))
        .Append(FieldDef::Currency("Value"))
        .Append(FieldDef::Text("Note", 5));
    return qvtest::CardFileBuilder(path)
        .Create(t)
        .Rows(n,
              [](int i) -> qvtest::CardValues {
                  return {{"Name", QStringLiteral("Card %1").arg(i, 5, 10, QLatin1Char('0'))},
                          {"Edition", QStringLiteral("E%1").arg(i % 7)},
                          {"Qty", i % 5},
                          {"Value", i / 100.0}};
              })
        .Build();
}

// A shown grid bound to a data control over a card file. It writes its
// cells through a grid slot, as the program's grids do.
struct BoundGrid {
    qvtest::TempDir dir;
    GridSlot slot{QStringLiteral("CardData1")};
    DataControl control;
    std::unique_ptr<DataGrid> grid;

    explicit BoundGrid(int rows, const QString& source = QStringLiteral("SELECT * FROM Cards"))
    {
        makeCards(dir.file("cards.mdb"), rows);
        grid = std::make_unique<DataGrid>(QStringLiteral("Grid1"));
        grid->resize(600, 400);
        grid->SetDataSource(&control);
        grid->SetCellStore(&slot);
        control.SetDatabaseName(dir.file("cards.mdb"));
        control.SetRecordSource(source);
        control.Refresh();
        grid->show();
        paint();
    }
    // Paints the grid now (reads the rows it shows).
    void paint()
    {
        QApplication::processEvents();
        grid->grab();
    }
    GridModel* model() const { return grid->Model(); }
    // A cell of the grid as the views know it (invalid while its row is
    // not in sight).
    QModelIndex shown(int row, int column) const { return grid->ShownRows()->MapFromSource(model()->index(row, column)); }
    RecordsetPtr rs() const { return control.Recordset(); }
    // A value straight from the file.
    QVariant stored(const QString& sql) const
    {
        RecordsetPtr r = control.Database()->OpenRecordset(sql, RecordsetType::Snapshot);
        return r->Eof() ? QVariant() : r->Value(0);
    }
};

} // namespace gridtest
