// The program from the keyboard and through a screen reader: every control
// of every window tells a screen reader what it is for, and the keys a
// desktop user expects do what they expect in every window and list.
#include "support/event_wait.h"
#include "support/pane_numbers.h"
#include "support/grid_numbers.h"
#include "mainwin/deck_program.h"
#include "app/program_kit.h"

#include "db/grid_slot.h"

#include "analysis/ui/mana_curve_form.h"
#include "analysis/ui/probability_form.h"
#include "analysis/ui/sealed_deck_form.h"
#include "analysis/ui/stats_form.h"
#include "app/ui/about.h"
#include "app/ui/dialog_box_progress.h"
#include "cardview/ui/edit_card.h"
#include "cardview/ui/view_card_form.h"
#include "maintenance/ui/print_html.h"
#include "mainwin/ui/fields_form.h"
#include "mainwin/ui/frm_browser.h"
#include "mainwin/ui/help_window.h"
#include "mainwin/ui/notes_form.h"
#include "options/ui/setup.h"
#include "platform/ui/qt_ui_services.h"
#include "playtest/ui/create_card_form.h"
#include "playtest/ui/play_test.h"
#include "playtest/ui/sideboard.h"
#include "print/ui/choose_form.h"
#include "print/ui/print_format_dialog.h"
#include "print/ui/proxy_win.h"
#include "search/ui/filters_form.h"
#include "search/ui/find_form.h"
#include "search/ui/sql_form.h"
#include "startup/loadfrm.h"
#include "transfer/ui/addsubinv_form.h"
#include "transfer/ui/edition_form.h"

#include <QAccessible>
#include <QClipboard>
#include <QHeaderView>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QComboBox>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QListWidget>
#include <QMap>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <iostream>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

// What a screen reader says a control is for. A combo box tells its chosen
// item as its name on this platform: what it is for comes from a label tied
// to it (a buddy, or the titled frame it stands in).
QString purpose(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a)
        return {};
    if (qobject_cast<QComboBox*>(w)) {
        for (const auto& [label, relation] : a->relations(QAccessible::Label))
            if (label && !label->text(QAccessible::Name).trimmed().isEmpty())
                return label->text(QAccessible::Name).trimmed();
        return {};
    }
    return a->text(QAccessible::Name).trimmed();
}

// Whether a control is shown in its window, on whichever page of a tab
// strip it stands.
bool shownInWindow(const QWidget* w, const QWidget* window)
{
    for (const QWidget* c = w; c && c != window; c = c->parentWidget())
        if (c->isHidden() && !qobject_cast<const QStackedWidget*>(c->parentWidget()))
            return false;
    return true;
}

// The controls of a window the keyboard reaches (Tab stops, and the stops a
// control hands the focus to) with no name, as "window: control (class)".
QStringList nameless(QWidget* window, const QString& label)
{
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !shownInWindow(w, window))
            continue;
        if (purpose(w).isEmpty())
            out << QStringLiteral("%1: %2 (%3)").arg(label, w->objectName(), QString::fromLatin1(w->metaObject()->className()));
    }
    return out;
}

// The names a screen reader tells of two or more controls of a window the
// keyboard reaches, as "window: name (control, control)": each control of a
// window must be told apart from the others by its name alone.
QStringList repeatedNames(QWidget* window, const QString& label)
{
    QMap<QString, QStringList> byName;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !shownInWindow(w, window))
            continue;
        // A page of a tab strip not shown is no control of the window now.
        if (!w->isVisibleTo(window) && !qobject_cast<QStackedWidget*>(w->parentWidget()))
            continue;
        const QString name = purpose(w);
        if (!name.isEmpty())
            byName[name] << w->objectName();
    }
    QStringList out;
    for (auto it = byName.constBegin(); it != byName.constEnd(); ++it)
        if (it.value().size() > 1)
            out << QStringLiteral("%1: \"%2\" (%3)").arg(label, it.key(), it.value().join(QStringLiteral(", ")));
    return out;
}

// Tab pressed in a grid's search box, the window active: the button of the
// grid's toolbar it reaches (null when the focus went elsewhere).
QToolButton* tabFromSearchBox(Main& m, int grid)
{
    m.activateWindow();
    PaneOfGrid(m, grid).Search()->setFocus();
    QApplication::processEvents();
    press(Qt::Key_Tab);
    auto* button = qobject_cast<QToolButton*>(QApplication::focusWidget());
    return button && button->parentWidget() == PaneOfGrid(m, grid).Toolbar() ? button : nullptr;
}

// A deck of three cards of the shipped master list.
std::vector<Row> aDeck() { return {{"Grizzly Bears", "4E", 4}, {"Forest (1)", "4E", 17}, {"Shock", "4E", 3}}; }

} // namespace

// Every control the keyboard reaches in every window of the program, built
// as the program builds it, has a name a screen reader tells: what the
// control is for (a label tied to it, its own text or a name given to it),
// and no other control of its window has the same name.
TEST(AccessibleNames, EveryFocusableControlOfEveryWindowHasAName)
{
    DeckProgram p(aDeck());
    Main& m = p.main();
    AppState& st = p.st();
    QStringList missing;
    QStringList repeated;
    QStringList roles;
    QStringList covered;
    auto check = [&](QWidget* window, const QString& label) {
        ASSERT_NE(window, nullptr) << label.toStdString();
        window->show();
        QApplication::processEvents();
        covered << label;
        // A window is read as the window or dialog it is, not as an unnamed pane.
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(window);
            !a || (a->role() != QAccessible::Window && a->role() != QAccessible::Dialog && a->role() != QAccessible::AlertMessage))
            roles << QStringLiteral("%1: role %2").arg(label).arg(a ? int(a->role()) : -1);
        missing << nameless(window, label);
        repeated << repeatedNames(window, label);
        // Each page of a tab strip, as it is shown.
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QApplication::processEvents();
                repeated << repeatedNames(window, label + QStringLiteral(", page ") + tabs->tabText(i));
            }
            tabs->setCurrentIndex(was);
        }
        repeated.removeDuplicates();
    };

    check(&m, "Main");
    PaneOfGrid(m, 1).Grid()->SelBookmarkAdd(PaneOfGrid(m, 1).Grid()->RowBookmark(0));
    m.MenuItem("mnuPrintProxy")->trigger();
    check(ShownWindow<ProxyWin>("ProxyWin"), "ProxyWin");
    m.MenuItem("mnuCalcProb")->trigger();
    check(ShownWindow<ProbabilityForm>("ProbabilityForm"), "ProbabilityForm");
    m.OnShowStatistics(SlotOfGrid(st, 1));
    check(ShownWindow<StatsForm>("StatsForm"), "StatsForm");
    if (auto* stats = ShownWindow<StatsForm>("StatsForm"))
        stats->close();
    m.OnShowManaCurve(SlotOfGrid(st, 1));
    check(OpenManaCurveWindow(st), "frmManaCurve");
    m.MenuItem("mnuSealedDeck")->trigger();
    check(OpenSealedDeck(st), "SealedDeck");
    m.MenuItem("mnuViewCard")->trigger();
    check(OpenViewCard(st), "viewcardform");
    // The record editor on the deck's rows, as Edit Card opens it.
    GridSlot& deck = SlotOfGrid(st, 1);
    QList<FieldDef> deckFields;
    for (int i = 0; i < deck.CardsTable()->FieldCount(); ++i)
        deckFields << deck.CardsTable()->FieldInfo(i);
    EditCard editor(st, PaneOfGrid(m, 1).Slot().Records().Recordset(), deckFields, false, &m);
    check(&editor, "EditCard");

    m.MenuItem("mnuPlayTest")->trigger();
    auto* table = m.findChild<PlayTest*>();
    check(table, "PlayTest");
    int16_t loaded = 0;
    Sideboard sideboard(st, loaded, table);
    sideboard.Form_Load(p.deck + "|" + p.deck);
    check(&sideboard, "Sideboard");
    CreateCardForm createCard(st, table);
    createCard.Form_Load();
    check(&createCard, "CreateCardForm");

    About about(&m);
    check(&about, "About");
    DialogBoxProgress progress(&m);
    progress.Show(QStringLiteral("Working..."), QStringLiteral("Cancel"), true, false);
    check(progress.Window(), "progress box");
    progress.Unload();
    Loadfrm splash(st);
    check(&splash, "Loadfrm");
    ::Setup setup(st, &m, GeneralPage, &m);
    check(&setup, "Setup");
    FiltersForm filters(st, m.SearchWindowHost(), FilterRequest{int16_t(DatabaseKind::Deck), &SlotOfGrid(st, 1)}, &m);
    check(&filters, "FiltersForm");
    FindForm find(st, m.SearchWindowHost(), SlotOfGrid(st, 1), &m);
    check(&find, "FindForm");
    SQLForm sql(st, m.SearchWindowHost(), &m);
    check(&sql, "SQLForm");
    FieldsForm fields(st, FieldsRequest{}, PaneOfGrid(m, 1).Grid(), &m);
    check(&fields, "FieldsForm");
    NotesForm notes(st, SlotOfGrid(st, 1), &m);
    notes.Form_Load();
    check(&notes, "NotesForm");
    PrintHTML saveAs(st, PaneOfGrid(m, 1), &m);
    check(&saveAs, "PrintHTML");
    ChooseForm choose(1, &m);
    check(&choose, "ChooseForm");
    PrintFormat printFormat(PrintFormatRequest{QStringLiteral("Deck"), 1}, &m);
    check(&printFormat, "PrintFormat");
    TransferFindings findings;
    findings.Lines = {QStringLiteral("Shock\t3 in the deck, 0 in the inventory")};
    addsubinvfrm results(st, p.deck, p.deck, findings, &m);
    check(&results, "addsubinvfrm");
    EditionForm editions(st, EditionChooserMode::AddEditions, p.deck, &m);
    check(&editions, "EditionForm");
    HelpWindow help(HelpWindow::Folder(st), &m);
    check(&help, "HelpWindow");
    frmBrowser browser(&m);
    check(&browser, "frmBrowser");
    auto box = QtUiServices::BuildMessageBox(QStringLiteral("Delete 2 rows?"), msgstyle::YesNo | msgstyle::Question,
                                             QStringLiteral("Quorvane"), &m);
    check(box.get(), "message box");
    auto input = QtUiServices::BuildInputBox(QStringLiteral("What is the new Power/Toughness?"), QStringLiteral("Change P/T"),
                                             QStringLiteral("2/2"), &m);
    check(input.get(), "input box");

    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(repeated.isEmpty()) << repeated.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(roles.isEmpty()) << roles.join(QLatin1Char('\n')).toStdString();
    std::cout << "Windows checked: " << covered.join(QStringLiteral(", ")).toStdString() << std::endl;
}

namespace {

// The help window as it shows now: the page and the part of it.
QString helpShown()
{
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<HelpWindow*>(t); help && help->isVisible()) {
            const QUrl page = help->Page()->source();
            return page.fileName() + (page.hasFragment() ? QStringLiteral("#") + page.fragment() : QString());
        }
    return {};
}

void closeHelp()
{
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<HelpWindow*>(t))
            help->close();
    QApplication::processEvents();
}

} // namespace

// The keys a desktop user expects in the windows and lists of the program,
// the result lists of Draw Probability and Statistics above all (they once
// took every key): Tab and Shift+Tab go on to the next and the previous
// control in the window's order, Esc and the mnemonic of the closing button
// close the window, F1 opens the window's help page; the list's own copy
// and select keys still work.
TEST(KeyboardReach, TabShiftTabEscAndF1DoWhatTheDesktopExpects)
{
    enum Window { Probability, Statistics };
    enum Expect { FocusTo, LeavesFor, Closes, Help };
    const struct Case {
        Window window;
        const char* from;  // the control with the focus
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        Expect expect;
        const char* to;  // the control reached, or the help page
    } cases[] = {
        // The controls in the order the window lists them: ... Turn #, Mode, Results, Close Window.
        {Probability, "ProbList", Qt::Key_Tab, Qt::NoModifier, FocusTo, "OK_Button"},
        {Probability, "ProbList", Qt::Key_Backtab, Qt::ShiftModifier, FocusTo, "ModeCombo"},
        {Probability, "ProbList", Qt::Key_Escape, Qt::NoModifier, Closes, ""},
        {Probability, "ProbList", Qt::Key_C, Qt::AltModifier, Closes, ""},
        {Probability, "ProbList", Qt::Key_F1, Qt::NoModifier, Help, "statistics.html#probability"},
        {Probability, "TurnBox", Qt::Key_F1, Qt::NoModifier, Help, "statistics.html#probability"},
        {Probability, "DeckList", Qt::Key_Tab, Qt::NoModifier, FocusTo, "Arrow_0"},
        {Probability, "DrawList", Qt::Key_Escape, Qt::NoModifier, Closes, ""},
        {Statistics, "statslist", Qt::Key_Tab, Qt::NoModifier, LeavesFor, ""},
        {Statistics, "statslist", Qt::Key_Backtab, Qt::ShiftModifier, LeavesFor, ""},
        {Statistics, "statslist", Qt::Key_Escape, Qt::NoModifier, Closes, ""},
        {Statistics, "statslist", Qt::Key_O, Qt::AltModifier, Closes, ""},
        {Statistics, "statslist", Qt::Key_F1, Qt::NoModifier, Help, "statistics.html#statistics"},
    };
    DeckProgram p(aDeck());
    Main& m = p.main();
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(c.from), QKeySequence(c.key | c.mods).toString()).toStdString());
        QDialog* window = nullptr;
        if (c.window == Probability) {
            m.MenuItem("mnuCalcProb")->trigger();
            window = ShownWindow<ProbabilityForm>("ProbabilityForm");
        } else {
            m.OnShowStatistics(SlotOfGrid(p.st(), 1));
            window = ShownWindow<StatsForm>("StatsForm");
        }
        ASSERT_NE(window, nullptr);
        QPointer<QDialog> open = window;
        auto* from = window->findChild<QWidget*>(QLatin1String(c.from));
        ASSERT_NE(from, nullptr);
        window->activateWindow();
        from->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), from);
        press(c.key, c.mods);
        switch (c.expect) {
        case FocusTo:
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), c.to);
            break;
        case LeavesFor:
            EXPECT_NE(QApplication::focusWidget(), from);
            EXPECT_TRUE(window->isAncestorOf(QApplication::focusWidget()));
            break;
        case Closes:
            // A mnemonic presses its button as a click does, a moment later.
            EXPECT_TRUE(qvtest::waitUntil([&] { return !open || !open->isVisible(); }));
            break;
        case Help:
            EXPECT_EQ(helpShown(), c.to);
            EXPECT_TRUE(open && open->isVisible());
            closeHelp();
            break;
        }
        if (open)
            open->close();
        QApplication::processEvents();
    }
}

// A result list keeps its own keys: Ctrl+A selects every line, Ctrl+C puts
// the selected lines on the clipboard, a typed letter does nothing (no line
// is looked for), and the arrow keys move through the lines.
TEST(KeyboardReach, AResultListKeepsItsCopyKeys)
{
    DeckProgram p(aDeck());
    p.main().MenuItem("mnuCalcProb")->trigger();
    auto* window = ShownWindow<ProbabilityForm>("ProbabilityForm");
    ASSERT_NE(window, nullptr);
    auto* list = window->findChild<QListWidget*>(QStringLiteral("ProbList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    window->activateWindow();
    list->setFocus();
    list->setCurrentRow(0);
    QApplication::processEvents();
    press(Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    press(Qt::Key_P);
    EXPECT_EQ(list->currentRow(), 1);
    press(Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->clear();
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Copy cards from the Deck list box to the Draw list box and then press the GO button.\r\n"
              "Press F1 for help and examples.\r\n\r\n");
    window->close();
}

// The main window from the keyboard alone: Tab goes from a search box to its
// grid's toolbar (one stop, the arrow keys over its buttons, Enter presses
// one) and on into the grid; Ctrl+Tab and Ctrl+Shift+Tab leave a grid, which
// takes Tab for its columns, for the next and the previous control (the
// other grid's search box, this grid's toolbar); Shift+F10 and the Menu key
// open the column menu for the current column.
TEST(KeyboardReach, EveryCommandOfTheMainWindowHasAKeyboardPath)
{
    DeckProgram p(aDeck());
    Main& m = p.main();
    QToolButton* button = tabFromSearchBox(m, 1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->defaultAction(), PaneOfGrid(m, 1).Button("Copy"));
    press(Qt::Key_Right);
    EXPECT_EQ(qobject_cast<QToolButton*>(QApplication::focusWidget())->defaultAction(), PaneOfGrid(m, 1).Button("Move Up"));
    // End: the last button that can be pressed (Lock Grid is greyed for a deck).
    press(Qt::Key_End);
    EXPECT_EQ(qobject_cast<QToolButton*>(QApplication::focusWidget())->defaultAction(), PaneOfGrid(m, 1).Button("ManaCurve"));
    press(Qt::Key_Left);
    EXPECT_EQ(qobject_cast<QToolButton*>(QApplication::focusWidget())->defaultAction(), PaneOfGrid(m, 1).Button("Notes"));
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), PaneOfGrid(m, 1).Grid()->View());
    // The toolbar is one stop: Ctrl+Shift+Tab from the grid comes back to
    // the button last reached.
    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(qobject_cast<QToolButton*>(QApplication::focusWidget())->defaultAction(), PaneOfGrid(m, 1).Button("Notes"));
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), PaneOfGrid(m, 1).Search());

    // Enter on a button presses it: the statistics of the deck.
    PaneOfGrid(m, 1).Grid()->SetGridFocus();
    QApplication::processEvents();
    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_Left);
    ASSERT_EQ(qobject_cast<QToolButton*>(QApplication::focusWidget())->defaultAction(), PaneOfGrid(m, 1).Button("Statistics"));
    press(Qt::Key_Return);
    auto* stats = ShownWindow<StatsForm>("StatsForm");
    ASSERT_NE(stats, nullptr);
    stats->close();
    QApplication::processEvents();

    // Out of a grid to the other grid's search box.
    m.activateWindow();
    PaneOfGrid(m, 1).Grid()->SetGridFocus();
    QApplication::processEvents();
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), PaneOfGrid(m, 2).Search());

    // The column menu from the keyboard, for the current column, under its heading.
    DataGrid* g = PaneOfGrid(m, 1).Grid();
    const int note = g->ColumnIndexOf("Note");
    g->SetCol(note);
    g->SetGridFocus();
    QApplication::processEvents();
    const GridPane* shownFor = nullptr;
    QPoint at;
    m.OnShowPopup = [&](GridPane& pane, const QPoint& pos) {
        shownFor = &pane;
        at = pos;
        EXPECT_TRUE(g->Column(note).Selected());
    };
    for (const auto& [key, mods] : {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                    std::pair{Qt::Key_Menu, Qt::KeyboardModifiers(Qt::NoModifier)}}) {
        SCOPED_TRACE(QKeySequence(key | mods).toString().toStdString());
        shownFor = nullptr;
        press(key, mods);
        EXPECT_EQ(shownFor, &PaneOfGrid(m, 1));
        EXPECT_EQ(g->Col(), note);
        QHeaderView* heads = g->View()->horizontalHeader();
        const QRect heading(heads->viewport()->mapToGlobal(QPoint(heads->sectionViewportPosition(note), 0)),
                            QSize(heads->sectionSize(note), heads->height() + 1));
        EXPECT_TRUE(heading.contains(at)) << at.x() << "," << at.y();
        emit m.Popup()->aboutToHide();
    }
}

// At the first start (the shipped master in the bottom grid, the top grid
// empty), each grid's toolbar is one stop of the Tab order once its buttons
// are laid out: Tab from the master's search box reaches a button of its
// toolbar that can be pressed, and Enter presses it.
TEST(KeyboardReach, TheMastersToolbarIsATabStopAtTheFirstStart)
{
    qvtest::TestProgram p;
    Main& m = p.window();
    QApplication::processEvents();
    for (int n : {1, 2}) {
        SCOPED_TRACE(n == 1 ? "top grid" : "bottom grid (master)");
        GridPane& pane = PaneOfGrid(m, n);
        QList<QToolButton*> stops;
        for (QToolButton* b : pane.Toolbar()->findChildren<QToolButton*>())
            if (b->focusPolicy() & Qt::TabFocus)
                stops << b;
        ASSERT_EQ(stops.size(), 1);
        EXPECT_TRUE(stops[0]->isEnabled());
        EXPECT_TRUE(stops[0]->isVisible());
    }
    ASSERT_NE(tabFromSearchBox(m, 2), nullptr);
    // Lock Grid and Statistics are reached with the arrow keys.
    press(Qt::Key_End);
    EXPECT_EQ(qobject_cast<QToolButton*>(QApplication::focusWidget())->defaultAction(), PaneOfGrid(m, 2).Button("Lock"));
}

// The card view and the help window close on Esc, as a dialog does,
// whichever of their controls has the focus.
TEST(KeyboardReach, TheCardViewAndTheHelpWindowCloseOnEsc)
{
    DeckProgram p(aDeck());
    Main& m = p.main();
    m.MenuItem("mnuViewCard")->trigger();
    QPointer<QWidget> view = OpenViewCard(p.st());
    ASSERT_NE(view, nullptr);
    auto* help = new HelpWindow(HelpWindow::Folder(p.st()), &m);
    help->show();
    QPointer<QWidget> helpOpen = help;
    for (QWidget* w : std::initializer_list<QWidget*>{view.data(), help}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->activateWindow();
        QWidget* first = w->nextInFocusChain();
        while (first && !(first->focusPolicy() & Qt::TabFocus))
            first = first->nextInFocusChain();
        ASSERT_NE(first, nullptr);
        first->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        press(Qt::Key_Escape);
    }
    QApplication::processEvents();
    EXPECT_TRUE(!view || !view->isVisible());
    EXPECT_TRUE(!helpOpen || !helpOpen->isVisible());
}
