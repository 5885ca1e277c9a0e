#pragma once

#include "support/pane_numbers.h"
#include "mainwin/mainwin_fixture.h"

#include "app/program_kit.h"

#include <QApplication>
#include <vector>

namespace mwtest {

// The real program started on the shipped data (the master list in the
// bottom grid), with a deck of the given rows opened in the top grid, which
// is the active one. Windows it left open are closed when it goes.
struct DeckProgram {
    qvtest::TestProgram p;
    QString deck;
    explicit DeckProgram(const std::vector<Row>& rows)
    {
        deck = makeDeck(p.state(), p.file("deck.mdb"), rows);
        LoadFileTold(p.state(), 1, deck);
        p.window().ActivateGrid(PaneOfGrid(p.window(), 1));
        p.window().activateWindow();
        QApplication::processEvents();
    }
    ~DeckProgram()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &p.window() && top->isVisible())
                top->close();
        QApplication::processEvents();
    }
    AppState& st() { return p.state(); }
    Main& main() { return p.window(); }
};

// The shown top-level window of a class and object name (null when none).
template <class W>
W* ShownWindow(const char* name)
{
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<W*>(t); w && t->objectName() == QLatin1String(name) && t->isVisible())
            return w;
    return nullptr;
}

} // namespace mwtest
