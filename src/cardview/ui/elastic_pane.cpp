#include "cardview/ui/elastic_pane.h"

#include "app/ui/window_metrics.h"
#include <QResizeEvent>
#include <cmath>

ElasticPane::ElasticPane(int designWidthTwips, int designHeightTwips, QWidget* parent)
    : QWidget(parent), designWidth_(designWidthTwips), designHeight_(designHeightTwips)
{
}

double ElasticPane::twipsPerPixel() const { return TwipsPerPixelX(this); }

void ElasticPane::place(QWidget* child, int left, int top, int width, int height)
{
    items_.append({child, QRect(left, top, width, height)});
    layoutChildren();
}

void ElasticPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void ElasticPane::layoutChildren()
{
    const double tpp = twipsPerPixel();
    // Before the pane has a size of its own, children take their design size.
    const bool sized = width() > 1 && height() > 1;
    const double fx = sized ? width() / (designWidth_ / tpp) : 1.0;
    const double fy = sized ? height() / (designHeight_ / tpp) : 1.0;
    for (const Item& it : items_) {
        const double l = it.Design.left() / tpp * fx;
        const double t = it.Design.top() / tpp * fy;
        const double w = it.Design.width() / tpp * fx;
        const double h = it.Design.height() / tpp * fy;
        it.Child->setGeometry(int(std::lround(l)), int(std::lround(t)), std::max(1, int(std::lround(w))),
                              std::max(1, int(std::lround(h))));
    }
}
