#pragma once

#include <QHash>
#include <QPointer>

struct AppState;

// The one open window of a kind for an application state: a second request
// shows the window already open instead of a new one. The entry clears itself
// when the window goes away.
//
//     QPointer<SQLForm>& open = OpenWindow<SQLForm>(state);
//     if (!open)
//         open = new SQLForm(...);
template <class W>
QPointer<W>& OpenWindow(const AppState& state)
{
    static QHash<const AppState*, QPointer<W>> open;
    return open[&state];
}
