#pragma once

#include <QList>
#include <QStyledItemDelegate>

class QFont;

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
    // would cut moves in to end inside the view (the field before it gives
    // way), so that it is read whole.
    bool Columns = false;
    const QWidget* UnitsOf = nullptr;
    // A character shown as another (the text curve's bar, code 127, as a block).
    QChar ShownFrom{};
    QChar ShownAs{};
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

private:
    // The first stop right of `x` (pixels); `x` itself when no stop lies there.
    double nextStop(double x, double unit) const;
    QString shownText(const QStyleOptionViewItem& option) const;

    // Space left of (and right of) a row's text.
    static constexpr int RowTextIndent = 2;
    TabStops stops_;
};
