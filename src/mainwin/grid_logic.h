#pragma once

#include "app/database_kinds.h"
#include "app/column_layout.h"
#include "db/card_vocabulary.h"

#include <QString>
#include <QVariant>
#include <cstdint>

struct AppState;

// What a grid column should look like for one entry of its kind's layout.
struct WantedColumn {
    QString Field;
    int Width = -1;          // twips; -1 keeps the grid's own width
    bool BuiltInWidth = false; // the width is the kind's built-in one for the field (not one the user stored)
    bool Visible = true;
    int DataType = 8;        // ColumnType
    int Alignment = 0;       // ColumnAlignment
    int Style = 0;           // ColumnStyle
    bool SetStyleSet = true; // false: the style set stays as it is (Picture)
    QString StyleSet;        // "" = none
};

// The column at display position i of a grid showing a file of kind `kind`,
// from the kind's layout and the grid settings.
WantedColumn WantedColumnFor(const AppState& state, DatabaseKind kind, int i);

// The first layout entry (0 .. n-1) naming Qty, case ignored; -1 when none.
int FindQtyColumn(const ColumnLayout& layout, int n);

// The card-count label's caption for a total n (a negative one shows as 0)
// and the deck's sideboard total as text.
QString CardCountText(int32_t n, const QString& sideboardText);


// The Picture value for a chosen file: relative to the picture folder when the
// path begins with it (compared exactly), else the path as it stands.
QString PictureValueFor(const QString& chosenPath, const QString& picturePath);
// The file a Picture value names: relative values sit in the picture folder.
QString PictureFileFor(const QString& value, const QString& picturePath);
