#pragma once

#include <QEvent>
#include <QObject>

// Counts the paints of a widget it watches (a grid's rows), so that a timed
// repaint is known to have happened.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(o, e);
    }
};
