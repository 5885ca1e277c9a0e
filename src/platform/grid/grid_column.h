#pragma once

#include <QString>

// Data types of a grid column: the variant type codes the program uses.
namespace ColumnType {
constexpr int Variant = 0;
constexpr int Integer = 2;
constexpr int Long = 3;
constexpr int Single = 4;
constexpr int Double = 5;
constexpr int Currency = 6;
constexpr int Date = 7;
constexpr int Text = 8;
constexpr int Boolean = 11;
} // namespace ColumnType

namespace ColumnAlignment {
constexpr int Left = 0;
constexpr int Right = 1;
constexpr int Center = 2;
} // namespace ColumnAlignment

namespace ColumnStyle {
constexpr int Edit = 0;        // plain edit cell
constexpr int EditButton = 1;  // edit cell with a button (BtnClick)
} // namespace ColumnStyle

// One column of a DataGrid: what it shows and how. The display position
// lives in the grid's header and is reached through DataGrid::Column(i).
struct GridColumn {
    QString DataField;           // "" = bound to no field
    QString Caption;
    int DataType = ColumnType::Text;
    int Alignment = ColumnAlignment::Left;
    int FieldLen = 0;            // longest text the cell editor takes; 0 = no limit
    int Style = ColumnStyle::Edit;
    QString StyleSet;            // "" = the grid's own font
    bool Selected = false;
    bool Visible = true;
    int Width = -1;              // pixels; -1 = the grid's default width
    int FieldIndex = -1;         // position of DataField in the recordset, -1 none
};
