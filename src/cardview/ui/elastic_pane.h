#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

// A pane that keeps its child controls' positions and sizes in proportion to
// its own size: each child is placed once at its design rectangle (twips,
// within the pane's design size) and moved and sized by the same factors as
// the pane when it is resized.
class ElasticPane : public QWidget {
    Q_OBJECT
public:
    ElasticPane(int designWidthTwips, int designHeightTwips, QWidget* parent = nullptr);

    // Places a child at its design rectangle (twips).
    void place(QWidget* child, int left, int top, int width, int height);

    // Twips per pixel of the screen the pane is shown on (15 at 96 dpi).
    double twipsPerPixel() const;

signals:
    // The pane took a new size and its children their new places.
    void ChildrenPlaced();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    struct Item {
        QWidget* Child;
        QRect Design; // twips
    };
    QList<Item> items_;
    int designWidth_;
    int designHeight_;
};
