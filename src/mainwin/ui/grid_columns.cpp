#include "mainwin/ui/grid_columns.h"

#include "app/app_state.h"
#include "app/array_index.h"
#include "app/services.h"
#include "app/symbol_fonts.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "mainwin/ui/grid_pane.h"
#include "mainwin/grid_logic.h"
#include "platform/grid/data_control.h" // data_grid.h uses it inline
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "platform/richtext/font_substitution.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"

#include <cmath>
#include <limits>

namespace {

// The largest price a Value column shows whole at its built-in width.
constexpr double LargestShownPrice = 99999.99;

int16_t to16(double v)
{
    const double r = vb::RoundHalfEven(v);
    if (!std::isfinite(r) || r < std::numeric_limits<int16_t>::min() || r > std::numeric_limits<int16_t>::max())
        throw VbError(vberr::Overflow, QStringLiteral("Overflow"));
    return static_cast<int16_t>(r);
}

} // namespace

int InitGridColumns(AppState& state, GridPane& pane)
{
    DataGrid* grid = pane.Grid();
    // The stored settings of the top grid (1) or the bottom one (2).
    const int index = pane.IsTop() ? 1 : 2;
    const DatabaseKind kind = pane.Slot().Kind();
    const int n = GetFieldCount(kind);
    try {
        for (int i = 0; i < n && i < grid->Cols(); ++i) {
            WantedColumn w = WantedColumnFor(state, kind, i);
            GridColumnRef c = grid->Column(i);
            if (c.DataField().compare(w.Field, Qt::CaseInsensitive) != 0) {
                c.SetDataField(w.Field);
                c.SetCaption(w.Field);
                c.SetWidth(w.Width);
            }
            // A built-in width is at least its caption's, and the Value
            // column's shows a price up to 99,999.99 whole (a width the user
            // stored stays as it is).
            if (w.BuiltInWidth) {
                w.Width = std::max(w.Width, int(std::ceil(c.CaptionWidth())));
                if (w.Field.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0)
                    w.Width = std::max(w.Width, int(std::ceil(c.TextWidth(GridModel::FormatValue(LargestShownPrice, w.DataType)))));
            }
            if (w.Width != -1 && std::lround(c.Width()) != w.Width)
                c.SetWidth(w.Width);
            if (c.Alignment() != ColumnAlignment::Left)
                c.SetAlignment(ColumnAlignment::Left);
            if (c.Visible() != w.Visible)
                c.SetVisible(w.Visible);
            if (c.Position() != i)
                c.SetPosition(i);
            if (c.FieldLen() != 500)
                c.SetFieldLen(500);
            if (c.DataType() != w.DataType)
                c.SetDataType(w.DataType);
            if (c.Alignment() != w.Alignment)
                c.SetAlignment(w.Alignment);
            if (c.Style() != w.Style)
                c.SetStyle(w.Style);
            if (w.SetStyleSet && c.StyleSet() != w.StyleSet)
                c.SetStyleSet(w.StyleSet);
        }
        const SettingsType& s = state.Settings;
        grid->SetForeColorEven(s.ForeColorEven[at(index)]);
        grid->SetBackColorEven(s.BackColorEven[at(index)]);
        grid->SetForeColorOdd(s.ForeColorOdd[at(index)]);
        grid->SetBackColorOdd(s.BackColorOdd[at(index)]);
        if (kind != DatabaseKind::None)
            grid->SetSplitterPos(s.FixedColumns[KindIndex(kind)]);
        return kind != DatabaseKind::None ? FindQtyColumn(state.ColumnSettings[KindIndex(kind)], n) : -1;
    } catch (const VbError& e) {
        ShowMessage(state,
                    QStringLiteral("Column Init Error ") + QString::number(e.number()) + QStringLiteral("\r")
                        + e.description(),
                    msgstyle::Critical);
    }
    return -1;
}

void SaveGridLayout(AppState& state, GridPane& pane)
{
    DataGrid* grid = pane.Grid();
    if (grid->Cols() < 3)
        return;
    const DatabaseKind kind = pane.Slot().Kind();
    if (kind == DatabaseKind::None)
        return;
    const int n = GetFieldCount(kind);
    ColumnLayout& L = state.ColumnSettings[KindIndex(kind)];
    try {
        grid->Scroll(-99, 0);
        for (int c = 0; c < n; ++c) {
            const int col = grid->ColumnAtPosition(c);
            if (col < 0)
                throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
            GridColumnRef ref = grid->Column(col);
            L.Width[at(c)] = to16(ref.Width());
            L.Name[at(c)] = ref.DataField();
            L.Visible[at(c)] = ref.Visible() ? -1 : 0;
        }
        state.Settings.RowHeight[KindIndex(kind)] = to16(grid->RowHeight());
        state.Settings.FixedColumns[KindIndex(kind)] = static_cast<int16_t>(grid->SplitterPos());
    } catch (const VbError& e) {
        ShowMessage(state, e.description(), msgstyle::Critical);
    }
}

namespace {

bool fontUsable(const QString& name)
{
    // Any other family name resolves to the nearest font the system has.
    return !name.trimmed().isEmpty();
}

void applyAppearance(AppState& state, DataGrid* grid, int i)
{
    SettingsType& s = state.Settings;
    QFont f = grid->GridFont();
    f.setBold(false);
    f.setItalic(false);
    QString name = s.GridFontName[at(i)];
    if (!fontUsable(name)) {
        s.GridFontName[at(i)] = QStringLiteral("MS Sans Serif");
        name = s.GridFontName[at(i)];
    }
    f.setFamily(richtext::InstalledFontFamily(name));
    int size = s.GridFontSize[at(i)];
    if (size <= 0 || size > 1638) {
        s.GridFontSize[at(i)] = 8;
        size = 8;
    }
    f.setPointSize(size);
    f.setBold(false);
    f.setItalic(false);
    grid->SetGridFont(f);
    if (grid->StyleSetCount() == 0) {
        if (IsOn(state.NameFontInstalled)) {
            QFont nf(richtext::InstalledFontFamily(QString::fromLatin1(NameFontFace)));
            nf.setPointSize(size + 1);
            grid->AddStyleSet(QStringLiteral("NameStyle"), nf);
        }
        if (IsOn(state.SymbolFontInstalled)) {
            QFont cf(richtext::InstalledFontFamily(QString::fromLatin1(SymbolFontFace)));
            cf.setPointSize(size + 1);
            grid->AddStyleSet(QStringLiteral("CostStyle"), cf);
        }
    }
    grid->SetBackColorEven(s.BackColorEven[at(i)]);
    grid->SetForeColorEven(s.ForeColorEven[at(i)]);
    grid->SetBackColorOdd(s.BackColorOdd[at(i)]);
    grid->SetForeColorOdd(s.ForeColorOdd[at(i)]);
}

} // namespace

void ApplyGridAppearance(AppState& state, GridPane& pane) { applyAppearance(state, pane.Grid(), pane.IsTop() ? 1 : 2); }
