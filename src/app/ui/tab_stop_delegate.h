#pragma once

#include <QList>
#include <QStyledItemDelegate>

class QFont;
class QTextLayout;

// A dialog unit of a font: a quarter of its average character width, in pixels.
double DialogUnit(const QFont& font);

// Where the TABs of a list's rows stop, in dialog units of the list's font
// (or of the font of the widget given as `UnitsOf`).
struct TabStops {
    QList<double> At{}; // the first stops
    double Every = 0;   // then one stop every this many units after the last (0: none)
    // A field after the first is drawn only when its stop lies inside the
    // list's visible width, so what a list keeps out of sight stays hidden
    // also when it is scrolled sideways.
    bool HideBeyondView = false;
    // The fields stand in columns: each at its own stop (the one after the
    // stop of the field before it), and a field wider than its column is
    // cut with an ellipsis where the next one begins, never drawn into it.
    // With HideBeyondView the last field shown that the view's right edge
    // would cut moves in to end inside the view, so that it is read whole:
    // over the field before it where that is wider than its column (it
    // gives way), never over its text where it fits its column. Where the
    // field before it is wider than its column, the last field moves out of
    // its column after it as far as the view allows, so that more of it is
    // read. A last field that cannot end inside the view whole stays in its
    // column, cut at the view's edge.
    bool Columns = false;
    // Where a field cut at the next one (or at the view's edge) loses its text.
    Qt::TextElideMode Elide = Qt::ElideRight;
    // With HideBeyondView and Columns: a row's last field is shown also where
    // its stop lies beyond the view (at the view's right edge).
    bool LastFieldInSight = false;
    const QWidget* UnitsOf = nullptr;
    // A character shown as another (the text curve's bar, code 127, as a block).
    QChar ShownFrom{};
    QChar ShownAs{};
    // What a row shows of its text (some of its fields); none: all of it.
    QString (*Shown)(const QString& text) = nullptr;
    // A row longer than the list is wide goes on in further lines, broken
    // at blanks (or anywhere in a word longer than a line); the TABs stop
    // at the first stops and then every `Every` units from the row's start.
    bool Wrap = false;
};

// Draws a list's rows with their TAB-separated fields at tab stops. A row is
// as wide as its drawn fields, so a long text makes the list scroll sideways
// rather than cutting it.
class TabStopDelegate : public QStyledItemDelegate {
public:
    TabStopDelegate(TabStops stops, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    struct Field {
        double X;
        QString Text;
    };
    // The drawn fields of a row (cut where they are cut) and their left
    // edges inside the row.
    QList<Field> ShownFields(const QString& text, const QFont& font, const QWidget* list) const;
    const TabStops& Stops() const { return stops_; }
    // Space kept between a field cut at a column and the next field.
    static constexpr double ColumnGap = 3;
    // Wrap: the lines of a row laid out in a width (pixels), from its top left.
    void LayOutLines(QTextLayout& layout, const QFont& font, double width) const;

private:
    // The first stop right of `x` (pixels); `x` itself when no stop lies there.
    double nextStop(double x, double unit) const;
    QString shownText(const QStyleOptionViewItem& option) const;

    // Space left of (and right of) a row's text; above and below a wrapped row's lines.
    static constexpr int RowTextIndent = 2;
    static constexpr int WrapRowMargin = 1;
    TabStops stops_;
};
