/*
 * Draws and measures list rows whose TAB-separated fields stand at tab stops. Painting and size
 * hints start from the same shown text and then take one of two ways: ShownFields places and cuts
 * single-line fields, LayOutLines breaks a wrapped row into lines. Both ways must use the same
 * font, units and view width in paint and sizeHint, or a row would be drawn larger than the room
 * it was given. Stops are kept in dialog units and turned into pixels at each call, so a changed
 * font moves them.
 */
#include "app/ui/tab_stop_delegate.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QStringList>
#include <cmath>
#include <limits>

// The unit stays a fraction: with an average character width of 7 it is 1.75, so a stop at 40
// units lies at 70 pixels.
double DialogUnit(const QFont& font) { return QFontMetricsF(font).averageCharWidth() / 4.0; }

TabStopDelegate::TabStopDelegate(TabStops stops, QObject* parent)
    : QStyledItemDelegate(parent), stops_(std::move(stops))
{
}

// Expects the first stops in rising order, since the first one beyond `x` is taken and the last
// one is the base for the repeated stops.
double TabStopDelegate::nextStop(double x, double unit) const
{
    double last = 0;
    for (double at : stops_.At) {
        last = at * unit;
        if (last > x)
            return last;
    }
    const double every = stops_.Every * unit;
    if (every <= 0)
        return x;
    // The floor plus one makes the result lie strictly right of `x`, even when `x` is itself a
    // stop. With the last stop at 80 and one every 40, both 120 and 130 give 160.
    return last + (std::floor((x - last) / every) + 1) * every;
}

// Places the fields from left to right, then, for columns only, moves the last field into the view
// and cuts the texts. The first field is always placed, also for an empty text, so the later steps
// can rely on out.last().
QList<TabStopDelegate::Field> TabStopDelegate::ShownFields(const QString& text, const QFont& font,
                                                            const QWidget* list) const
{
    const auto* view = qobject_cast<const QAbstractScrollArea*>(list);
    // Without HideBeyondView the limit is the largest int, which switches off the hiding below and
    // the fitting of the last field.
    const int visible = stops_.HideBeyondView && view ? view->viewport()->width() : std::numeric_limits<int>::max();
    const double unit = DialogUnit(stops_.UnitsOf ? stops_.UnitsOf->font() : font);
    const QFontMetricsF fm(font);
    QList<Field> out;
    double x = RowTextIndent;
    const QStringList fields = (stops_.Shown ? stops_.Shown(text) : text).split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            // A column starts at the stop after the one before it; past the
            // last stop a field follows the text before it.
            const double from = stops_.Columns ? out.last().X : x;
            x = nextStop(from, unit);
            // nextStop gave nothing further right, so the field goes behind the previous field's
            // text instead of on top of it.
            if (stops_.Columns && x <= from)
                x = out.last().X + fm.horizontalAdvance(out.last().Text) + ColumnGap;
        }
        // The first field that starts beyond the view ends the row. It is kept only when it is the
        // row's last field and LastFieldInSight asks for it; the next step may then pull it into
        // the view.
        if (i > 0 && x >= visible) {
            if (stops_.LastFieldInSight && stops_.Columns && i + 1 == fields.size())
                out.append({x, fields.at(i)});
            break;
        }
        out.append({x, fields.at(i)});
        x += fm.horizontalAdvance(fields.at(i));
    }
    if (!stops_.Columns)
        return out;
    // Example with a view of 200, so `end` is 198: the last field stands at 180 and is 40 wide,
    // the one before it stands at 100. If that one's text is 30 wide, `after` is 133 and the last
    // field moves in to 158. If it is 90 wide, it does not fit; the last field still moves to 158,
    // and the loop below cuts the earlier text to 55.
    if (stops_.HideBeyondView && out.size() > 1 && visible < std::numeric_limits<int>::max()) {
        Field& last = out.last();
        const Field& before = out[out.size() - 2];
        const double end = visible - RowTextIndent;
        const double width = fm.horizontalAdvance(last.Text);
        // A field before it that fits its column (and leaves the last field
        // room in the view) keeps its text whole; one wider gives way.
        const double after = before.X + fm.horizontalAdvance(before.Text) + ColumnGap;
        const bool beforeFits = after <= std::min(last.X, end - width);
        const double least = beforeFits ? after : before.X + ColumnGap;
        // In, where it then ends inside the view whole.
        if (last.X + width > end && end - width >= least)
            last.X = end - width;
        // Out, after a field before it that is wider than its column.
        if (!beforeFits)
            last.X = std::max(last.X, std::min(after, end - width));
        // Still too wide after the moves: the text is cut at the edge, and max keeps the room from
        // going negative when the field starts beyond it.
        if (last.X + width > end)
            last.Text = fm.elidedText(last.Text, stops_.Elide, std::max(0.0, end - last.X));
    }
    // Each field ends before the next one begins.
    for (qsizetype i = 0; i + 1 < out.size(); ++i) {
        // Measured only now because the last field may have moved, which changes the room of the
        // field before it.
        const double room = out[i + 1].X - out[i].X - ColumnGap;
        if (fm.horizontalAdvance(out[i].Text) > room)
            out[i].Text = fm.elidedText(out[i].Text, stops_.Elide, std::max(0.0, room));
    }
    return out;
}

QString TabStopDelegate::shownText(const QStyleOptionViewItem& option) const
{
    QString text = option.text;
    // A null ShownFrom means no replacement. paint and sizeHint both take their text from here, so
    // the width is measured on the characters that are drawn.
    if (!stops_.ShownFrom.isNull())
        text.replace(stops_.ShownFrom, stops_.ShownAs);
    return text;
}

// Font and options are set before beginLayout because the line breaks depend on them. The caller's
// layout already holds the text and keeps the finished lines for drawing or measuring.
void TabStopDelegate::LayOutLines(QTextLayout& layout, const QFont& font, double width) const
{
    const double unit = DialogUnit(stops_.UnitsOf ? stops_.UnitsOf->font() : font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QList<qreal> tabs;
    for (double at : stops_.At)
        tabs.append(at * unit);
    option.setTabArray(tabs);
    if (stops_.Every > 0)
        option.setTabStopDistance(stops_.Every * unit);
    layout.setFont(font);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    // createLine returns an invalid line once the text is used up, which ends the loop. The width
    // is at least 1 pixel, as a very narrow view could otherwise give zero or less.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

namespace {
// The width a wrapped row's lines take in a list: its view's, less the indents.
double wrapWidth(const QStyleOptionViewItem& option, int indent)
{
    // The viewport is preferred to the option's rectangle so that sizeHint and paint break the
    // lines at the same width.
    const auto* view = qobject_cast<const QAbstractScrollArea*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return width - 2.0 * indent;
}
} // namespace

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = shownText(opt);
    // With its text emptied, the style draws only the rest of the item, such as background and
    // selection; the fields are then painted over it.
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(opt.rect);
    if (stops_.Wrap) {
        QTextLayout layout(text);
        LayOutLines(layout, opt.font, wrapWidth(opt, RowTextIndent));
        layout.draw(painter, QPointF(opt.rect.left() + RowTextIndent, opt.rect.top() + WrapRowMargin));
        painter->restore();
        return;
    }
    const QFontMetricsF fm(opt.font);
    // Baseline of a vertically centred line: in a row 20 high, a font of height 16 and ascent 12
    // is drawn 2 + 12 = 14 pixels below the top.
    const double y = opt.rect.top() + (opt.rect.height() - fm.height()) / 2 + fm.ascent();
    for (const Field& f : ShownFields(text, opt.font, opt.widget))
        painter->drawText(QPointF(opt.rect.left() + f.X, y), f.Text);
    painter->restore();
}

QSize TabStopDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (stops_.Wrap) {
        QTextLayout layout(shownText(opt));
        const double width = wrapWidth(opt, RowTextIndent);
        LayOutLines(layout, opt.font, width);
        // This is the height of all lines in pixels, not their number.
        const int lines = int(std::ceil(layout.boundingRect().height()));
        // Adding the indents back gives the viewport's width, so a wrapped row does not scroll
        // sideways. The height holds only for the view width at the time of the call.
        return QSize(int(std::ceil(width)) + 2 * RowTextIndent, std::max(size.height(), lines + 2 * WrapRowMargin));
    }
    const QList<Field> fields = ShownFields(shownText(opt), opt.font, opt.widget);
    const double right = fields.isEmpty() ? 0 : fields.last().X + QFontMetricsF(opt.font).horizontalAdvance(fields.last().Text);
    // The height stays the base class's; only the width is replaced, by the right edge of the last
    // field shown plus the indent.
    size.setWidth(int(std::ceil(right)) + RowTextIndent);
    return size;
}
