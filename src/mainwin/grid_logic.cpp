#include "mainwin/grid_logic.h"

#include "app/path_helpers.h"
#include "app/app_state.h"
#include "db/database_kind.h"
#include "platform/grid/grid_column.h"
#include "platform/text/vb.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

bool is(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

} // namespace

WantedColumn WantedColumnFor(const AppState& state, DatabaseKind kind, int i)
{
    WantedColumn w;
    if (kind == DatabaseKind::None || i < 0 || i >= ColumnLayout::Size)
        return w;
    const ColumnLayout& L = state.ColumnSettings[KindIndex(kind)];
    const auto at = static_cast<size_t>(i);
    const SettingsType& s = state.Settings;
    w.Field = L.Name[at];
    w.Width = L.Width[at];
    const ColumnLayout builtIn = BuiltInColumnLayout(kind);
    for (size_t j = 0; j < size_t(ColumnLayout::Size); ++j)
        if (!builtIn.Name[j].isEmpty() && builtIn.Name[j].compare(w.Field, Qt::CaseInsensitive) == 0)
            w.BuiltInWidth = w.Width >= 0 && builtIn.Width[j] == w.Width;
    w.Visible = L.Visible[at] != 0;
    w.DataType = ColumnType::Text;
    w.Alignment = ColumnAlignment::Left;
    w.Style = ColumnStyle::Edit;
    w.StyleSet.clear();
    const QString& f = w.Field;
    if (is(f, "Picture")) {
        w.Style = ColumnStyle::EditButton;
        w.SetStyleSet = false;
    } else if (is(f, "Value")) {
        w.DataType = IsOn(s.UseCurrencyFormat) ? ColumnType::Currency : ColumnType::Single;
        w.Alignment = ColumnAlignment::Right;
    } else if (is(f, "Qty") || is(f, "Buy") || is(f, "Sell") || is(f, "Used") || is(f, "Sideboard")) {
        w.DataType = ColumnType::Long;
    } else if (is(f, "Seq")) {
        w.DataType = ColumnType::Long;
        w.Alignment = ColumnAlignment::Right;
    } else if (is(f, "Name")) {
        if (IsOn(state.NameFontInstalled) && IsOn(s.GridMagicFont))
            w.StyleSet = QStringLiteral("NameStyle");
    } else if (is(f, "Cost")) {
        if (IsOn(state.SymbolFontInstalled) && IsOn(s.GridManaFont))
            w.StyleSet = QStringLiteral("CostStyle");
    }
    return w;
}

int FindQtyColumn(const ColumnLayout& layout, int n)
{
    for (int j = 0; j < n && j < ColumnLayout::Size; ++j)
        if (is(layout.Name[static_cast<size_t>(j)], "Qty"))
            return j;
    return -1;
}

QString CardCountText(int32_t n, const QString& sideboardText)
{
    if (n < 0)
        n = 0;
    const QString sb = QStringLiteral(" + ") + sideboardText + QStringLiteral(" SB");
    if (n > 9999) {
        QLocale locale;
        locale.setNumberOptions(QLocale::DefaultNumberOptions);
        return locale.toString(static_cast<qlonglong>(n)) + QStringLiteral(" cards") + sb;
    }
    if (n == 0)
        return QStringLiteral(" No Cards") + sb;
    if (n == 1)
        return QStringLiteral(" 1 Card") + sb;
    return QStringLiteral(" ") + QString::number(n) + QStringLiteral(" Cards") + sb;
}

QString PictureValueFor(const QString& chosenPath, const QString& picturePath)
{
    if (!picturePath.isEmpty() && chosenPath.startsWith(picturePath, Qt::CaseSensitive))
        return chosenPath.mid(picturePath.size());
    return chosenPath;
}

QString PictureFileFor(const QString& value, const QString& picturePath)
{
    const QString v = LocalPath(value);
    if (IsAbsolutePath(v))
        return v;
    return LocalPath(picturePath) + v;
}
