// Every window and dialog of the program, built as the program builds it and
// filled with long values (a 40-character card name, a long folder, a long
// date, large counts), fits its contents with the shipped fonts: no visible
// named control lies outside its window (or the frame holding it), every
// caption and label text fits its control, every tab of a tab strip is in
// sight, a list whose entries are wider than it scrolls sideways, and a text
// a window draws itself stays inside its place. Modal boxes are checked
// while the command that asks with them waits.
#include "history/append_question.h"
#include "support/event_wait.h"
#include "support/pane_numbers.h"
#include "support/told_files.h"
#include "mainwin/menus_fixture.h"
#include "support/scaled_run.h"
#include "app/program_kit.h"
#include "cardview/view_card_layout.h"
#include "playtest/ui/table_widgets.h"
#include "playtest/zone_entry.h"
#include "platform/dao/database.h"

#include "analysis/ui/mana_curve_form.h"
#include "analysis/ui/probability_form.h"
#include "analysis/ui/sealed_deck_form.h"
#include "analysis/ui/sealed_wiring.h"
#include "analysis/ui/statistics_wiring.h"
#include "analysis/ui/stats_form.h"
#include "app/config_file.h"
#include "app/random_source.h"
#include "app/ui/about.h"
#include "app/ui/tab_stop_delegate.h"
#include "app/ui/window_metrics.h"
#include "app/ui/dialog_box_progress.h"
#include "app/ui/dialog_box.h"
#include "startup/loadfrm.h"
#include "app/ui/window_registry.h"
#include "cardview/ui/card_view_wiring.h"
#include "cardview/ui/edit_card.h"
#include "cardview/ui/view_card_form.h"
#include "db/database_kind.h"
#include "maintenance/ui/print_html.h"
#include "mainwin/ui/fields_form.h"
#include "mainwin/ui/frm_browser.h"
#include "mainwin/ui/help_window.h"
#include "mainwin/ui/notes_form.h"
#include "options/ui/setup.h"
#include "platform/ui/qt_ui_services.h"
#include "playtest/ui/create_card_form.h"
#include "playtest/ui/play_test.h"
#include "playtest/ui/playtest_wiring.h"
#include "playtest/ui/sideboard.h"
#include "print/ui/choose_form.h"
#include "print/ui/print_format_dialog.h"
#include "print/ui/print_wiring.h"
#include "print/ui/proxy_win.h"
#include "search/ui/filters_form.h"
#include "search/ui/find_form.h"
#include "search/ui/sql_form.h"
#include "transfer/ui/addsubinv_form.h"
#include "transfer/ui/edition_form.h"
#include "transfer/ui/card_data_form.h"

#include <QAbstractScrollArea>
#include <QTest>
#include <QTreeView>
#include <QFileSystemModel>
#include <QFileDialog>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QStyleOption>
#include <QTextLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextOption>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

// A small screen with a window manager: a 1024 x 600 work area at 150 %
// (683 x 400 to the program) under a panel of 36 pixels, each window in a
// frame of 2, 30, 2 and 8 pixels (1, 20, 1 and 5 to the program).
const qvtest::Desktop SmallFramedDesktop{1.5, 1024, 636, QMargins(2, 30, 2, 8), 36};

// The desktop font of a user who reads larger text.
constexpr double LargeDesktopFont = 14;

// A card name of 40 characters.
const QString LongName = QStringLiteral("Thunderous Wrath of the Ancient Colossus");

QString shown(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// Each answer of the window system on a window's frame may bring another
// move: events are delivered till the frame stays where it is.
void settleFrame(QWidget* w)
{
    QRect was;
    for (int round = 0; round < 20 && w->frameGeometry() != was; ++round) {
        was = w->frameGeometry();
        QApplication::processEvents();
    }
}

bool internal(const QWidget* w) { return w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")); }

// True when the widget sits in the scrolled contents of a scroll area (its
// place there is the scroll area's business).
bool scrolled(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return true;
    return false;
}

// True when the widget sits in the contents of a scroll area that holds a
// window's controls (a window taller than its screen, a column of fields):
// each of them is checked where it lies in those contents.
bool scrollsWhole(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (auto* area = qobject_cast<const QScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return true;
    return false;
}

// A list whose rows are drawn with TAB fields at tab stops: no field is
// drawn into (or against) the next one; in a list that keeps what lies past
// its view hidden, a field after the first that starts inside the view ends
// inside it (a cost is read whole).
QString fieldMisfit(QListView* list)
{
    const auto* fields = dynamic_cast<const TabStopDelegate*>(list->itemDelegate());
    if (!fields || !list->model())
        return {};
    const QFontMetricsF fm(list->font());
    const int view = list->viewport()->width();
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        const QString text = list->model()->index(r, list->modelColumn()).data().toString();
        const QList<TabStopDelegate::Field> shown = fields->ShownFields(text, list->font(), list);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const double end = shown[i].X + fm.horizontalAdvance(shown[i].Text);
            if (i + 1 < shown.size() && end >= shown[i + 1].X)
                return QStringLiteral("row \"%1\": \"%2\" runs into the next field (ends at %3, next at %4)")
                    .arg(text).arg(shown[i].Text).arg(end).arg(shown[i + 1].X);
            if (fields->Stops().HideBeyondView && i > 0 && shown[i].X < view && end > view)
                return QStringLiteral("row \"%1\": \"%2\" is cut by the list's edge (ends at %3, view %4)")
                    .arg(text).arg(shown[i].Text).arg(end).arg(view);
        }
    }
    return {};
}

// What does not fit in one control, or "" when it fits.
QString misfit(QWidget* window, QWidget* c)
{
    // Inside each container up to the window, or up to the contents of a
    // scroll area (where they lie in sight is the area's business).
    QRect r(QPoint(0, 0), c->size());
    for (QWidget* w = c; w != window; w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget()); area && area->viewport() == parent)
            break;
        r.translate(w->pos());
        if (!QRect(QPoint(0, 0), parent->size()).contains(r))
            return QStringLiteral("lies outside %1 (%2,%3 %4x%5 in %6x%7)")
                .arg(parent == window ? QStringLiteral("the window") : parent->objectName())
                .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(parent->width()).arg(parent->height());
    }
    const QFontMetrics fm(c->font());
    auto linesFit = [&](const QStringList& lines, QSize room) -> QString {
        int widest = 0;
        for (const QString& l : lines)
            widest = std::max(widest, fm.horizontalAdvance(l));
        const int high = int(lines.size() - 1) * fm.lineSpacing() + fm.height();
        if (widest > room.width() || high > room.height())
            return QStringLiteral("text \"%1\" needs %2x%3, has %4x%5")
                .arg(lines.join(QLatin1Char('|'))).arg(widest).arg(high).arg(room.width()).arg(room.height());
        return {};
    };
    if (auto* label = qobject_cast<QLabel*>(c)) {
        if (label->text().isEmpty() || !label->pixmap().isNull() || label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            return {};
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        if (label->wordWrap()) {
            const int need = label->heightForWidth(label->width());
            return need > label->height() ? QStringLiteral("wrapped text needs %1 high, has %2").arg(need).arg(label->height())
                                           : QString();
        }
        // A label with a buddy shows its mnemonic as an underline.
        const QString text = label->buddy() ? shown(label->text()) : label->text();
        return linesFit(text.split(QLatin1Char('\n')), room.size());
    }
    if (auto* check = qobject_cast<QAbstractButton*>(c); check && (qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c))) {
        if (check->text().isEmpty())
            return {};
        const QSize need = check->sizeHint();
        if (need.width() > check->width() || fm.height() > check->height())
            return QStringLiteral("caption \"%1\" needs %2x%3, has %4x%5")
                .arg(check->text()).arg(need.width()).arg(fm.height()).arg(check->width()).arg(check->height());
        return {};
    }
    if (auto* button = qobject_cast<QPushButton*>(c)) {
        if (button->text().isEmpty())
            return {};
        // A few pixels of the button's bevel on each side.
        return linesFit(shown(button->text()).split(QLatin1Char('\n')), button->size() - QSize(4, 2));
    }
    if (auto* box = qobject_cast<QGroupBox*>(c)) {
        if (box->title().isEmpty())
            return {};
        const int need = fm.horizontalAdvance(shown(box->title())) + 8;
        return need > box->width() ? QStringLiteral("title \"%1\" needs %2, has %3").arg(box->title()).arg(need).arg(box->width())
                                   : QString();
    }
    if (auto* combo = qobject_cast<QComboBox*>(c); combo && !combo->isEditable() && !combo->currentText().isEmpty()) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.rect = combo->rect();
        const int room = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo).width();
        const int need = fm.horizontalAdvance(combo->currentText());
        return need > room ? QStringLiteral("entry \"%1\" needs %2, has %3").arg(combo->currentText()).arg(need).arg(room)
                           : QString();
    }
    if (auto* list = qobject_cast<QListView*>(c); list) {
        if (QString m = fieldMisfit(list); !m.isEmpty())
            return m;
    }
    if (auto* list = qobject_cast<QListView*>(c); list && list->model() && list->viewMode() == QListView::ListMode
                                                  && !list->isWrapping() && list->model()->rowCount() > 0) {
        // An entry wider than the list is cut unless the list scrolls sideways.
        int widest = 0;
        QString widestText;
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QModelIndex i = list->model()->index(r, list->modelColumn());
            const int need = list->sizeHintForIndex(i).width();
            if (need > widest) {
                widest = need;
                widestText = i.data().toString();
            }
        }
        const int room = list->viewport()->width();
        if (widest > room && !list->horizontalScrollBar()->isVisible())
            return QStringLiteral("entry \"%1\" needs %2, has %3 and no horizontal scroll bar")
                .arg(widestText).arg(widest).arg(room);
    }
    if (auto* table = qobject_cast<QTableView*>(c); table && table->model() && table->horizontalHeader()->isVisible()) {
        // Each column shown has room for its caption beside the header's margins.
        QHeaderView* header = table->horizontalHeader();
        const QFontMetrics hm(header->font());
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            const QString caption = table->model()->headerData(i, Qt::Horizontal).toString();
            const int need = hm.horizontalAdvance(caption) + margins;
            if (need > header->sectionSize(i))
                return QStringLiteral("column caption \"%1\" needs %2, has %3").arg(caption).arg(need).arg(header->sectionSize(i));
        }
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(c)) {
        QTabBar* bar = tabs->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (!bar->rect().contains(bar->tabRect(i)))
                return QStringLiteral("tab \"%1\" is out of sight").arg(bar->tabText(i));
        for (auto* arrow : bar->findChildren<QToolButton*>())
            if (arrow->isVisible())
                return QStringLiteral("the tabs need scroll arrows");
    }
    return {};
}

// Every misfit of a shown window, each page of its tab strips in turn.
QStringList Misfits(QWidget* window)
{
    QStringList out;
    const QString name = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                        : window->objectName();
    auto pass = [&] {
        QApplication::processEvents();
        for (QWidget* c : window->findChildren<QWidget*>()) {
            if (c->isWindow() || internal(c) || !c->isVisibleTo(window) || (scrolled(c, window) && !scrollsWhole(c, window)))
                continue;
            const QString m = misfit(window, c);
            if (!m.isEmpty() && !out.contains(name + "." + c->objectName() + ": " + m))
                out << name + QLatin1Char('.') + c->objectName() + QStringLiteral(": ") + m;
        }
    };
    pass();
    // A text the window draws itself (with tab stops) stays inside the place
    // it is drawn in, and that place inside the window.
    if (const QString drawn = window->property("DrawnText").toString(); !drawn.isEmpty()) {
        const QRectF place = window->property("DrawnTextRect").toRectF();
        QTextOption opt(Qt::AlignLeft);
        opt.setTabStopDistance(window->property("DrawnTabStop").toReal());
        QImage canvas(window->size(), QImage::Format_ARGB32);
        QPainter painter(&canvas);
        painter.setFont(window->font());
        const QRectF need = painter.boundingRect(place, drawn, opt);
        if (!place.contains(need) || !QRectF(window->rect()).contains(place))
            out << name + QStringLiteral(": the drawn text needs %1x%2 at %3,%4, has %5x%6 in %7x%8")
                              .arg(need.width()).arg(need.height()).arg(place.x()).arg(place.y())
                              .arg(place.width()).arg(place.height()).arg(window->width()).arg(window->height());
    }
    // Texts a window draws itself at places of their own (a chart's labels
    // and counts): each inside the window, none over another.
    const QStringList texts = window->property("DrawnTexts").toStringList();
    const QVariantList places = window->property("DrawnTextRects").toList();
    for (qsizetype i = 0; i < texts.size() && i < places.size(); ++i) {
        const QRectF a = places[i].toRectF();
        if (!QRectF(window->rect()).contains(a))
            out << name + QStringLiteral(": the drawn text \"%1\" at %2,%3 %4x%5 lies outside the window (%6x%7)")
                              .arg(texts[i]).arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height())
                              .arg(window->width()).arg(window->height());
        for (qsizetype j = i + 1; j < texts.size() && j < places.size(); ++j) {
            const QRectF both = a.intersected(places[j].toRectF());
            if (both.width() > 0.5 && both.height() > 0.5)
                out << name + QStringLiteral(": the drawn text \"%1\" lies over \"%2\"").arg(texts[i], texts[j]);
        }
    }
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            pass();
        }
        tabs->setCurrentIndex(was);
    }
    return out;
}

// The program's files: a deck, an inventory and the master list, all with a
// 40-character card name, in a folder with a long name; the shipped
// configuration (editions, languages, colours).
struct Program {
    Env env;
    std::unique_ptr<Window> w;
    QString folder, deck, inventory, master;
    QStringList covered;
    QStringList misfits;

    Program()
    {
        folder = env.file("A folder with a rather long name for the cards of the year/");
        QDir().mkpath(folder);
        QDir().mkpath(env.st.AppDir + "data");
        QFile::copy(qvtest::sourceFile("data/QUORVANE.CFG"), env.st.AppDir + "data/QUORVANE.CFG");
        w = std::make_unique<Window>(env);
        LoadQuorvaneCFGFile(env.st);
        master = makeMasterRows(env.st, folder + "master.mdb",
                                {{LongName, "4E", "R", "G", 123456789.5, "", 1},
                                 {"Grizzly Bears", "4E", "C", "G", 0.25, "", 2},
                                 {"Forest (1)", "4E", "L", "Lnd", 0, "", 3}});
        deck = makeDeck(env.st, folder + "A deck of forty character card names.mdb",
                        {{LongName, "4E", 32000}, {"Grizzly Bears", "4E", 4}, {"Forest (1)", "4E", 17}});
        inventory = makeInventory(env.st, folder + "inventory.mdb", {{"Grizzly Bears", "4E", 1}});
        w->load(3, master);
        w->load(1, deck);
        w->load(2, inventory);
        w->main->ActivateGrid(w->main->Top());
        SlotOfGrid(env.st, 1).MarkChanged(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
        env.st.Random = std::make_shared<SeededRandom>(7);
        Main& m = *w->main;
        ConnectCardViewWindows(m);
        ConnectStatistics(m);
        ConnectSealedDeck(m);
        ConnectPrinting(m);
        ConnectPlayTestWindow(m);
    }
    ~Program()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != w->main.get() && top->isVisible())
                top->close();
        QApplication::processEvents();
        w->main->close();
    }
    Main& main() { return *w->main; }

    // Shows a window, notes what does not fit and that it was covered.
    // `label` names the window in the list of windows covered (else its name).
    void check(QWidget* window, const QString& label = QString())
    {
        ASSERT_NE(window, nullptr);
        window->show();
        QApplication::processEvents();
        const QString name = window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                            : window->objectName();
        covered << (label.isEmpty() ? name : name + QStringLiteral(" (") + label + QLatin1Char(')'));
        misfits << Misfits(window);
        // QUORVANE_FIT_SHOTS=<folder> keeps a picture of each window at its real size.
        if (const QString shots = qEnvironmentVariable("QUORVANE_FIT_SHOTS"); !shots.isEmpty())
            window->grab().save(
                QStringLiteral("%1/%2-%3.png").arg(shots).arg(covered.size(), 2, 10, QLatin1Char('0')).arg(name));
    }
    // Runs a command that shows a modal window and waits for it: checks that
    // window (and hands it to `also`) once the window system's answers on its
    // frame have come, then closes it (Esc).
    void checkModal(const char* what, const std::function<void()>& command,
                    const std::function<void(QWidget*)>& also = {})
    {
        QWidget* before = QApplication::activeModalWidget();
        bool seen = false;
        int tries = 0;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || box == before) {
                if (++tries > 500)
                    poll.stop();
                return;
            }
            poll.stop();
            seen = true;
            settleFrame(box);
            check(box, QString::fromLatin1(what));
            if (also)
                also(box);
            if (auto* dialog = qobject_cast<QDialog*>(box))
                dialog->reject();
            else
                box->close();
        });
        poll.start();
        command();
        poll.stop();
        EXPECT_TRUE(seen) << what << " showed no modal window";
    }
    // The playtest table as its command opens it, both players' decks
    // loaded and a game dealt.
    PlayTest* playTable(const QString& deck)
    {
        main().MenuItem("mnuPlayTest")->trigger();
        auto* table = main().findChild<PlayTest*>();
        if (!table)
            return nullptr;
        env.ui.OpenFileAnswers = {deck, deck};
        table->MenuItem("mnuLoadDeck1")->trigger();
        table->MenuItem("mnuLoadDeck2")->trigger();
        table->MenuItem("mnuStartGame")->trigger();
        QApplication::processEvents();
        return table;
    }
    template <class W>
    W* top(const char* name)
    {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<W*>(t); w && t->objectName() == QLatin1String(name) && t->isVisible())
                return w;
        return nullptr;
    }
};

} // namespace

TEST(WindowsFit, EveryWindowAndDialogFitsItsContents)
{
    // Also with a larger desktop font, at 150 %.
    qvtest::AlsoRunOnDesktops({{1.5, 1920, 1080, QMargins(), 0, LargeDesktopFont}});
    Program p;
    Main& m = p.main();
    p.check(&m);

    // Windows the main window's commands open without waiting.
    p.w->grid(1)->SelBookmarkAdd(p.w->grid(1)->RowBookmark(0));
    m.MenuItem("mnuPrintProxy")->trigger();
    p.check(p.top<ProxyWin>("ProxyWin"));
    m.MenuItem("mnuCalcProb")->trigger();
    p.check(p.top<ProbabilityForm>("ProbabilityForm"));
    ASSERT_TRUE(m.OnShowStatistics);
    m.OnShowStatistics(SlotOfGrid(p.env.st, 1));
    auto* stats = p.top<StatsForm>("StatsForm");
    p.check(stats);
    if (stats)
        stats->close();
    m.OnShowManaCurve(SlotOfGrid(p.env.st, 1));
    p.check(OpenManaCurveWindow(p.env.st));
    m.MenuItem("mnuSealedDeck")->trigger();
    p.check(OpenSealedDeck(p.env.st));
    m.MenuItem("mnuViewCard")->trigger();
    p.check(OpenViewCard(p.env.st));
    // The record editor on the deck's current card (a right click on a text cell).
    ASSERT_TRUE(m.OnEditCard);
    p.checkModal("record editor", [&] { m.OnEditCard(PaneOfGrid(m, 1)); });

    // The playtest table with two players of the longest names, a deck each
    // (with the 40-character card) and a game dealt; its notice boxes.
    p.env.st.Settings.Playtest.Player1Name = QStringLiteral("Alexandria West");
    p.env.st.Settings.Playtest.Player2Name = QStringLiteral("Bartholomew Kid");
    const QString playDeck = makeDeck(p.env.st, p.folder + "playtest.mdb",
                                      {{LongName, "4E", 250}, {"Grizzly Bears", "4E", 4}, {"Forest (1)", "4E", 17}});
    PlayTest* table = p.playTable(playDeck);
    ASSERT_NE(table, nullptr);
    p.check(table);
    p.checkModal("Count Cards", [&] { table->MenuItem("mnucount1")->trigger(); });
    p.checkModal("Flip a Coin", [&] { table->MenuItem("mnuRandom0")->trigger(); });
    p.checkModal("Roll a Die", [&] { table->MenuItem("mnuRandom1")->trigger(); });
    int16_t sideboardLoaded = 0;
    Sideboard sideboard(p.env.st, sideboardLoaded, table);
    sideboard.Form_Load(p.deck + "|" + p.deck);
    p.check(&sideboard);
    CreateCardForm createCard(p.env.st, table);
    createCard.Form_Load();
    p.check(&createCard);

    // Dialogs the program shows modally, built as it builds them.
    About about(&m);
    p.check(&about);
    DialogBoxProgress progress(&m);
    progress.Show(QStringLiteral("Updating values from the master list..."), QStringLiteral("Cancel"), true, false);
    p.check(progress.Window(), QStringLiteral("progress"));
    progress.Unload();
    QApplication::processEvents();
    Loadfrm splash(p.env.st);
    p.check(&splash);
    ::Setup setup(p.env.st, &m, PlayTestPage, &m);
    p.check(&setup);
    FiltersForm filters(p.env.st, m.SearchWindowHost(), FilterRequest{int16_t(DatabaseKind::Deck), &SlotOfGrid(p.env.st, 1)}, &m);
    p.check(&filters);
    FindForm find(p.env.st, m.SearchWindowHost(), SlotOfGrid(p.env.st, 1), &m);
    p.check(&find);
    SQLForm sql(p.env.st, m.SearchWindowHost(), &m);
    p.check(&sql);
    FieldsForm fields(p.env.st, FieldsRequest{}, p.w->grid(1), &m);
    p.check(&fields);
    NotesForm notes(p.env.st, SlotOfGrid(p.env.st, 1), &m);
    notes.Form_Load();
    p.check(&notes);
    PrintHTML saveAs(p.env.st, PaneOfGrid(m, 1), &m);
    p.check(&saveAs);
    ChooseForm choose(1, &m);
    p.check(&choose);
    PrintFormat printFormat(PrintFormatRequest{LongName, 1}, &m);
    p.check(&printFormat);
    TransferFindings findings;
    findings.Direction = TransferDirection::FromInventory;
    findings.Lines = {LongName + "\t32000 in the deck, 0 in the inventory"};
    findings.Status = QStringLiteral("1 card is missing from your Inventory.");
    addsubinvfrm results(p.env.st, p.deck, p.inventory, findings, &m);
    p.check(&results);
    EditionForm editions(p.env.st, EditionChooserMode::AddEditions, p.inventory, &m);
    p.check(&editions);
    CardDataForm cardData(p.env.st, &m);
    cardData.findChild<QLineEdit*>(QStringLiteral("CardDataPathBox"))->setText(p.env.st.AppDir + LongName + ".json");
    p.check(&cardData);
    HelpWindow help(p.env.st.AppDir + "help", &m);
    p.check(&help);
    frmBrowser browser(&m);
    p.check(&browser);
    auto box = QtUiServices::BuildMessageBox(QStringLiteral("There is no Master Database defined.\rYou must load a Master "
                                                            "Database first."),
                                             msgstyle::YesNoCancel | msgstyle::Exclamation, QStringLiteral("Quorvane"), &m);
    box->setObjectName(QStringLiteral("MessageBox"));
    p.check(box.get());
    // The question before rows are added to a file, naming long files.
    auto adding = QtUiServices::BuildMessageBox(
        AppendQuestionText(LongName + QStringLiteral(".mdb"), 250, RowsToAdd{250, LongName + QStringLiteral(".txt")}),
        msgstyle::YesNoCancel | msgstyle::Question | msgstyle::DefaultButton3, QStringLiteral("Quorvane"), &m);
    adding->setObjectName(QStringLiteral("AppendQuestion"));
    p.check(adding.get());
    auto input = QtUiServices::BuildInputBox(QStringLiteral("What is the new Power/Toughness?"),
                                             QStringLiteral("Change P/T"), LongName, table);
    p.check(input.get());

    EXPECT_TRUE(p.misfits.isEmpty()) << p.misfits.join(QLatin1Char('\n')).toStdString();
    std::cout << "Windows checked: " << p.covered.join(QStringLiteral(", ")).toStdString() << std::endl;
    EXPECT_GE(p.covered.size(), 32);
}

namespace {

// Where a shown window lies against the work area of its screen: "" when it
// lies inside it and is centred on it. A window centred before it is shown
// has no frame yet and counts the usual one in: where the window system
// gives it another (offscreen: none), its centre is off by half the
// difference.
QString offCentre(QWidget* w)
{
    const QRect area = w->screen()->availableGeometry();
    const QRect box = w->frameGeometry();
    QWidget unshown;
    unshown.setStyle(w->style());
    const QMargins usual = WindowFrame(&unshown);
    const QMargins real = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
    const int slackX = std::abs(usual.left() + usual.right() - real.left() - real.right()) / 2 + 1;
    const int slackY = std::abs(usual.top() + usual.bottom() - real.top() - real.bottom()) / 2 + 1;
    const QPoint off = box.center() - area.center();
    if (!area.contains(box) || std::abs(off.x()) > slackX || std::abs(off.y()) > slackY)
        return QStringLiteral("%1: %2,%3 %4x%5 on a work area of %6,%7 %8x%9")
            .arg(w->objectName())
            .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
            .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    return {};
}

} // namespace

// Every window the program centres on the screen opens centred on it and
// inside it, at the size it opens with, on a desktop at 100 % and at 150 %.
TEST(WindowsFit, CentredWindowsOpenCentredOnTheScreen)
{
    qvtest::AlsoRunAtScales({1.5});
    Program p;
    Main& m = p.main();
    QStringList off;
    auto check = [&](QWidget* w) {
        ASSERT_NE(w, nullptr);
        w->show();
        QApplication::processEvents();
        if (const QString o = offCentre(w); !o.isEmpty())
            off << o;
    };

    FindForm find(p.env.st, m.SearchWindowHost(), SlotOfGrid(p.env.st, 1), &m);
    check(&find);
    SQLForm sql(p.env.st, m.SearchWindowHost(), &m);
    check(&sql);
    FiltersForm filters(p.env.st, m.SearchWindowHost(), FilterRequest{int16_t(DatabaseKind::Deck), &SlotOfGrid(p.env.st, 1)}, &m);
    check(&filters);
    About about(&m);
    check(&about);
    ChooseForm choose(1, &m);
    check(&choose);
    PrintFormat printFormat(PrintFormatRequest{LongName, 1}, &m);
    check(&printFormat);
    PrintHTML saveAs(p.env.st, PaneOfGrid(m, 1), &m);
    check(&saveAs);
    EditionForm editions(p.env.st, EditionChooserMode::AddEditions, p.inventory, &m);
    check(&editions);
    DialogBoxProgress progress(&m);
    progress.Show(QStringLiteral("Updating values from the master list..."), QStringLiteral("Cancel"), true, false);
    check(progress.Window());
    progress.Unload();
    ::Setup setup(p.env.st, &m, PlayTestPage, &m);
    check(&setup);

    p.w->grid(1)->SelBookmarkAdd(p.w->grid(1)->RowBookmark(0));
    m.MenuItem("mnuPrintProxy")->trigger();
    check(p.top<ProxyWin>("ProxyWin"));
    m.MenuItem("mnuCalcProb")->trigger();
    check(p.top<ProbabilityForm>("ProbabilityForm"));
    m.OnShowStatistics(SlotOfGrid(p.env.st, 1));
    check(p.top<StatsForm>("StatsForm"));
    if (auto* stats = p.top<StatsForm>("StatsForm"))
        stats->close();
    m.MenuItem("mnuSealedDeck")->trigger();
    check(OpenSealedDeck(p.env.st));

    int16_t sideboardLoaded = 0;
    Sideboard sideboard(p.env.st, sideboardLoaded, &m);
    sideboard.Form_Load(p.deck + "|" + p.deck);
    check(&sideboard);

    EXPECT_TRUE(off.isEmpty()) << "at scale " << qvtest::RunningScale() << ":\n"
                               << off.join(QLatin1Char('\n')).toStdString();
}

// Lists whose rows hold fields at tab stops show each field in its column:
// a card name too long for its column is cut with an ellipsis where the
// next field begins, never drawn into it, and the cost beside a name is read
// whole. The sealed-deck list with lines as a pack of the shipped master
// deals them, the sideboard editor with the shipped master's costs.
TEST(WindowsFit, ListFieldsStayInTheirColumns)
{
    Program p;
    Main& m = p.main();
    m.MenuItem("mnuSealedDeck")->trigger();
    SealedDeck* sealed = OpenSealedDeck(p.env.st);
    ASSERT_NE(sealed, nullptr);
    for (const char* line : {"W\tCircle of Protection: Black\tC\t4E", "U\tAir Elemental\tU\t4E",
                             "Lnd\tForest\tL\t4E", "G\tThunderous Wrath of the Ancient Colossus\tR\t4E"})
        sealed->CardList()->addItem(QString::fromUtf8(line));
    p.check(sealed);

    // A deck of the shipped master's cards: long names, long costs.
    const QString deck =
        qvtest::CardFileBuilder(p.folder + "sideboard.mdb")
            .Create([&](const QString& path) { CreateDeckDB(path, NoQuestions()); })
            .Defaults({{"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}, {"Sideboard", 1}, {"Qty", 2}})
            .Row({{"Name", "Circle of Protection: Black"}, {"Edition", "4E"}, {"Cost", "1W"}})
            .Row({{"Name", "Air Elemental"}, {"Edition", "4E"}, {"Cost", "3UU"}})
            .Row({{"Name", "Lord of the Pit"}, {"Edition", "4E"}, {"Cost", "4BBB"}})
            .Row({{"Name", LongName}, {"Edition", "4E"}, {"Cost", "XXG"}})
            .Build();
    int16_t sideboardLoaded = 0;
    Sideboard sideboard(p.env.st, sideboardLoaded, &m);
    sideboard.Form_Load(deck + "|" + deck);
    p.check(&sideboard);

    EXPECT_TRUE(p.misfits.isEmpty()) << p.misfits.join(QLatin1Char('\n')).toStdString();
    // What is cut shows that it is.
    bool cut = false;
    const auto* fields = dynamic_cast<const TabStopDelegate*>(sealed->CardList()->itemDelegate());
    ASSERT_NE(fields, nullptr);
    for (const TabStopDelegate::Field& f :
         fields->ShownFields(sealed->CardList()->item(3)->text(), sealed->CardList()->font(), sealed->CardList()))
        cut = cut || f.Text.endsWith(QChar(0x2026));
    EXPECT_TRUE(cut) << "the 40-character name fits its column: the list shows nothing cut";
}

// The card view shows a long type line inside its label, made smaller as far
// as it reads and cut with an ellipsis beyond, the whole line in its tip.
TEST(WindowsFit, CardViewFitsALongTypeLine)
{
    Program p;
    const QString type = QStringLiteral("Legendary Creature \u2014 Angel // Legendary Creature");
    const QString master = qvtest::CardFileBuilder(p.folder + "split master.mdb")
                               .Create([&](const QString& path) { CreateMasterDB(path); })
                               .Defaults({{"Mana", 5}, {"PrintFormat", "NF"}, {"Value", 0}})
                               .Row({{"Name", "Archangel"}, {"Edition", "4E"}, {"Color", "W"}, {"Cost", "3WW"},
                                     {"Rarity", "R"}, {"Type", type}, {"P/T", "4/4"}})
                               .Build();
    p.w->load(3, master);
    p.w->load(1, makeDeck(p.env.st, p.folder + "angels.mdb", {{"Archangel", "4E", 1}}));
    p.main().MenuItem("mnuViewCard")->trigger();
    viewcardform* view = OpenViewCard(p.env.st);
    ASSERT_NE(view, nullptr);
    p.check(view);
    EXPECT_TRUE(p.misfits.isEmpty()) << p.misfits.join(QLatin1Char('\n')).toStdString();
    auto* label = view->findChild<QLabel*>(QStringLiteral("TypeLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Legendary Creature"))) << label->text().toStdString();
    EXPECT_EQ(label->toolTip(), type);
}

// --- Sizes a user gives ---------------------------------------------------------

// The main window as a first start opens it (the settings' 9516 x 6600 twips):
// every command of both grids' toolbars is in sight on its toolbar, none
// behind the toolbar's extension button, and each says what it does in its
// tip. On a desktop at 100 % and at 150 %.
TEST(WindowsFit, MainWindowAtItsFirstStartSizeShowsEveryToolbarCommand)
{
    qvtest::AlsoRunAtScales({1.5});
    qvtest::TestProgram program;
    Main& m = program.window();
    QApplication::processEvents();
    // What the test is about: the window at its first-start size.
    EXPECT_NEAR(m.width(), 9516 / TwipsPerPixelX(&m), 2);
    EXPECT_NEAR(m.height(), 6600 / TwipsPerPixelY(&m), 2);
    const QStringList keys = {"Copy",  "Move Up", "Move Down", "Filter",    "Find", "FindNext",
                              "Print", "Statistics", "Notes",  "ManaCurve", "Lock"};
    for (int grid : {1, 2}) {
        QToolBar* bar = PaneOfGrid(m, grid).Toolbar();
        ASSERT_NE(bar, nullptr);
        const QRect room = QRect(bar->mapTo(&m, QPoint(0, 0)), bar->size());
        EXPECT_TRUE(m.rect().contains(room)) << "toolbar " << grid;
        for (const QString& key : keys) {
            QAction* a = PaneOfGrid(m, grid).Button(key);
            ASSERT_NE(a, nullptr) << key.toStdString();
            QWidget* button = bar->widgetForAction(a);
            ASSERT_NE(button, nullptr) << key.toStdString();
            EXPECT_TRUE(button->isVisible()) << "grid " << grid << ": " << key.toStdString() << " is out of sight";
            EXPECT_TRUE(bar->rect().contains(button->geometry()))
                << "grid " << grid << ": " << key.toStdString() << " is cut by its toolbar";
            EXPECT_FALSE(button->toolTip().isEmpty()) << key.toStdString();
        }
        for (auto* more : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            EXPECT_FALSE(more->isVisible()) << "toolbar " << grid << " hides commands behind its extension button";
    }
    EXPECT_TRUE(Misfits(&m).isEmpty()) << Misfits(&m).join(QLatin1Char('\n')).toStdString();
}

// A toolbar too narrow for its buttons shows the button that reaches the
// rest with a picture pointing the way the toolbar runs (the program draws
// it: no image file is read for it).
// At the first start the master list, in the bottom grid, has the room the
// empty top grid does not need: the bottom grid shows more rows than the
// design's height gave it, takes the room a larger window adds and holds the
// keyboard focus; once a deck is opened into the top grid, the panes take
// the designed heights again, which the settings keep.
TEST(WindowsFit, TheFirstStartGivesTheMastersRowsTheRoom)
{
    qvtest::TestProgram program;
    Main& m = program.window();
    QApplication::processEvents();
    DataGrid* top = PaneOfGrid(m, 1).Grid();
    DataGrid* master = PaneOfGrid(m, 2).Grid();
    ASSERT_TRUE(PaneOfGrid(m, 1).Slot().Path().isEmpty());
    ASSERT_GT(master->Rows(), 100);
    EXPECT_GT(m.LowerElastic()->height(), 3000 / TwipsPerPixelY(&m) + 50) << "no more than the settings' height";
    EXPECT_GT(m.LowerElastic()->height(), m.UpperElastic()->height());
    EXPECT_EQ(QApplication::focusWidget(), master->View());

    const int upper = m.UpperElastic()->height();
    const int lower = m.LowerElastic()->height();
    m.resize(m.width(), m.height() + 120);
    QApplication::processEvents();
    EXPECT_EQ(m.UpperElastic()->height(), upper);
    EXPECT_GE(m.LowerElastic()->height(), lower + 100);

    const QString deck = makeDeck(program.state(), program.file("deck.mdb"), {{"Grizzly Bears", "4E", 4}});
    LoadFileTold(program.state(), 1, deck);
    QApplication::processEvents();
    EXPECT_GT(m.UpperElastic()->height(), m.LowerElastic()->height());
    EXPECT_GT(top->VisibleRows(), master->VisibleRows());
    m.StorePlacement();
    EXPECT_EQ(program.state().Settings.BottomGridHeight, 3000);
}

// A count that fails with a long error (a damaged deck at a long path) does
// not make the main window wider than its screen: the count label takes the
// room its header has, and its whole text is its tool tip and its
// description; a count shown again is whole.
TEST(WindowsFit, ALongCountErrorLeavesTheMainWindowOnTheScreen)
{
    Program p;
    Main& m = p.main();
    const int before = m.minimumSizeHint().width();
    const QString error = QStringLiteral("Error 3049: Cannot open database '") + QString(150, QLatin1Char('x'))
                          + QStringLiteral("/deck.mdb'. It may not be a database that your application recognizes, or the file "
                                           "may be corrupt.");
    emit SlotOfGrid(p.env.st, 1).countFailed(error);
    QApplication::processEvents();
    QLabel* label = PaneOfGrid(m, 1).CountBox();
    EXPECT_TRUE(label->text().contains(error));
    EXPECT_EQ(label->toolTip(), error);
    EXPECT_EQ(label->accessibleDescription(), error);
    EXPECT_LE(m.minimumSizeHint().width(), std::max(before, m.screen()->availableGeometry().width() / 2));
    EXPECT_LE(m.minimumSizeHint().width(), m.screen()->availableGeometry().width());
    emit SlotOfGrid(p.env.st, 1).countChanged(4, QStringLiteral("0"));
    QApplication::processEvents();
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
}

TEST(WindowsFit, ANarrowToolbarShowsItsMoreButtonsPicture)
{
    QImage pictures[2];
    for (const Qt::Orientation way : {Qt::Horizontal, Qt::Vertical}) {
        QToolBar bar;
        bar.setOrientation(way);
        for (int i = 0; i < 8; ++i)
            bar.addAction(QStringLiteral("Command %1").arg(i));
        bar.resize(way == Qt::Horizontal ? QSize(60, 30) : QSize(30, 60));
        bar.show();
        QApplication::processEvents();
        auto* more = bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_NE(more, nullptr);
        EXPECT_TRUE(more->isVisible()) << way;
        QImage& picture = pictures[way == Qt::Vertical];
        picture = more->icon().pixmap(QSize(16, 16)).toImage();
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                inked += qAlpha(picture.pixel(x, y)) > 128;
        EXPECT_GT(inked, 10) << way;
    }
    EXPECT_NE(pictures[0], pictures[1]);
}

// The card view as a user sizes it, keeping a card's proportions: maximised,
// and dragged wider than the screen is high allows, it stays inside the
// screen's work area (the card's shape within it); maximised again, it is
// back in the box it had before maximising. At 100 % and 150 %.
TEST(WindowsFit, CardViewWidenedOrMaximisedStaysOnTheScreen)
{
    qvtest::AlsoRunAtScales({1.5});
    Program p;
    ASSERT_TRUE(IsOn(p.env.st.Settings.ResizePictures));
    p.main().MenuItem("mnuViewCard")->trigger();
    viewcardform* view = OpenViewCard(p.env.st);
    ASSERT_NE(view, nullptr);
    view->show();
    QApplication::processEvents();
    const QRect area = view->screen()->availableGeometry();
    auto inside = [&](const char* what) {
        QApplication::processEvents();
        const QRect box = view->frameGeometry();
        EXPECT_TRUE(area.contains(box)) << what << ": " << box.x() << "," << box.y() << " " << box.width() << "x"
                                        << box.height() << " on " << area.width() << "x" << area.height();
        EXPECT_NEAR(double(view->height()) / view->width(), CardAspect, 0.03) << what;
    };
    const QRect opened = view->geometry();
    // The window takes the card's shape once its maximised state is done.
    auto maximise = [&] {
        view->showMaximized();
        for (int turn = 0; turn < 100 && view->isMaximized(); ++turn)
            QApplication::processEvents();
        ASSERT_FALSE(view->isMaximized());
    };
    maximise();
    inside("maximised");
    EXPECT_GT(view->height(), opened.height()) << "maximised, the card is no larger";
    EXPECT_TRUE(Misfits(view).isEmpty()) << Misfits(view).join(QLatin1Char('\n')).toStdString();
    maximise();
    EXPECT_EQ(view->geometry(), opened) << "maximised again, the window is not back in its box";
    // Wider than the screen's height lets a card be: the height would pass it.
    view->resize(int(area.height() / CardAspect) + 100, view->height());
    inside("widened");
}

// The sideboard editor made as small as it goes: its labels, its ">>" and
// "<<" buttons and the costs in its lists keep their room.
// The card view enlarged and put back again and again, with a window
// manager's frames, on a small screen at 150 % and on a screen 1000 pixels
// high at 100 %: each enlargement fills the work area's height with its
// frame inside it, each second maximise puts the window back in the box it
// had (a pixel of rounding aside at a fractional scale).
TEST(WindowsFit, TheCardViewKeepsItsBoxAtEveryScale)
{
    qvtest::AlsoRunOnDesktops({SmallFramedDesktop, {1, 1280, 1024, QMargins(1, 20, 1, 5), 24},
                               {1.25, 1366, 768, QMargins(2, 28, 2, 6), 32}});
    if (qvtest::RunningScale() == 1.0 && !qEnvironmentVariableIsSet("QV_SCALED_CHILD"))
        return; // the desktops with a window manager are the cases
    Program p;
    p.main().MenuItem("mnuViewCard")->trigger();
    viewcardform* view = OpenViewCard(p.env.st);
    ASSERT_NE(view, nullptr);
    view->show();
    settleFrame(view);
    const QRect area = view->screen()->availableGeometry();
    const QRect opened = view->geometry();
    auto near = [](const QRect& a, const QRect& b) {
        return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1 && std::abs(a.width() - b.width()) <= 1
               && std::abs(a.height() - b.height()) <= 1;
    };
    auto maximise = [&] {
        view->showMaximized();
        for (int turn = 0; turn < 200 && view->isMaximized(); ++turn)
            QApplication::processEvents();
        settleFrame(view);
    };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        maximise();
        ASSERT_FALSE(view->isMaximized());
        const QRect box = view->frameGeometry();
        EXPECT_TRUE(area.contains(box)) << "enlarged: " << box.x() << "," << box.y() << " " << box.width() << "x"
                                        << box.height() << " on " << area.x() << "," << area.y() << " " << area.width()
                                        << "x" << area.height();
        EXPECT_GT(view->height(), opened.height());
        maximise();
        ASSERT_FALSE(view->isMaximized());
        EXPECT_TRUE(near(view->geometry(), opened))
            << "put back at " << view->x() << "," << view->y() << " " << view->width() << "x" << view->height()
            << ", opened at " << opened.x() << "," << opened.y() << " " << opened.width() << "x" << opened.height();
    }
}

// The playtest table restored from maximised and maximised again, six times,
// with a window manager's frames on a 1366 x 768 screen at 125 %: each
// restored box has its frame inside the work area.
TEST(WindowsFit, ThePlaytestTableKeepsItsFrameInsideAtEveryRestore)
{
    qvtest::AlsoRunOnDesktops({{1.25, 1366, 768, QMargins(2, 28, 2, 6), 32}});
    if (!qEnvironmentVariableIsSet("QV_SCALED_CHILD"))
        return; // the desktop with a window manager is the case
    Program p;
    const QString playDeck = makeDeck(p.env.st, p.folder + "playtest.mdb", {{"Grizzly Bears", "4E", 20}});
    PlayTest* table = p.playTable(playDeck);
    ASSERT_NE(table, nullptr);
    settleFrame(table);
    const QRect area = table->screen()->availableGeometry();
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE("restore " + std::to_string(round));
        table->showNormal();
        settleFrame(table);
        ASSERT_FALSE(table->isMaximized());
        const QRect box = table->frameGeometry();
        EXPECT_TRUE(area.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
                                        << " on " << area.x() << "," << area.y() << " " << area.width() << "x"
                                        << area.height();
        table->showMaximized();
        settleFrame(table);
    }
    table->close();
    QApplication::processEvents();
}

// The file chooser as the program opens it, on a folder of long file names:
// each column of its list as wide as its heading, the names whole.
TEST(WindowsFit, TheFileChooserShowsItsColumnsWhole)
{
    qvtest::AlsoRunOnDesktops({{1.5, 1920, 1080, QMargins(), 0, LargeDesktopFont}});
    Program p;
    const auto chooser = QtUiServices::FileChooser(QtUiServices::Chooser::OpenFile, &p.main());
    QFileDialog& dialog = *chooser;
    auto* files = qobject_cast<QFileSystemModel*>(dialog.findChild<QFileSystemModel*>());
    ASSERT_NE(files, nullptr);
    bool loaded = false;
    QObject::connect(files, &QFileSystemModel::directoryLoaded, [&](const QString&) { loaded = true; });
    FileDialogRequest request;
    request.Title = QStringLiteral("Open Database");
    request.Filter = QStringLiteral("Databases (*.mdb)|*.mdb|All Files (*.*)|*.*");
    request.InitDir = p.folder;
    QtUiServices::SetUpFileDialog(dialog, request, false);
    dialog.show();
    ASSERT_TRUE(qvtest::waitUntil([&] { return loaded; }));
    QApplication::processEvents();
    QStringList cut;
    for (const char* name : {"treeView", "listView"}) {
        auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name));
        if (!view || !view->isVisible())
            continue;
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r) {
            const QModelIndex i = view->model()->index(r, 0, root);
            const QRect shown = view->visualRect(i);
            const int need = view->fontMetrics().horizontalAdvance(i.data().toString()) + view->iconSize().width() + 8;
            if (shown.width() < need)
                cut << QStringLiteral("%1: \"%2\" needs %3, has %4").arg(QLatin1String(name), i.data().toString()).arg(need).arg(shown.width());
        }
        if (auto* tree = qobject_cast<QTreeView*>(view)) {
            QHeaderView* head = tree->header();
            for (int c = 0; c < head->count(); ++c) {
                if (head->isSectionHidden(c))
                    continue;
                const QString caption = tree->model()->headerData(c, Qt::Horizontal).toString();
                const int need = head->fontMetrics().horizontalAdvance(caption)
                                 + 2 * head->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, head);
                if (head->sectionSize(c) < need)
                    cut << QStringLiteral("column \"%1\" needs %2, has %3").arg(caption).arg(need).arg(head->sectionSize(c));
            }
        }
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    dialog.close();
}

TEST(WindowsFit, SideboardEditorAtItsLeastSize)
{
    Program p;
    const QString deck =
        qvtest::CardFileBuilder(p.folder + "sideboard.mdb")
            .Create([&](const QString& path) { CreateDeckDB(path, NoQuestions()); })
            .Defaults({{"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}, {"Sideboard", 1}, {"Qty", 2}})
            .Row({{"Name", "Circle of Protection: Black"}, {"Edition", "4E"}, {"Cost", "1W"}})
            .Row({{"Name", "Lord of the Pit"}, {"Edition", "4E"}, {"Cost", "4BBB"}})
            .Build();
    int16_t sideboardLoaded = 0;
    Sideboard sideboard(p.env.st, sideboardLoaded, &p.main());
    sideboard.Form_Load(deck + "|" + deck);
    sideboard.show();
    QApplication::processEvents();
    const QSize opened = sideboard.size();
    // Dragged down to 60 % of its size: it goes no smaller than it holds.
    sideboard.resize(opened * 0.6);
    QApplication::processEvents();
    EXPECT_EQ(sideboard.size(), sideboard.minimumSize());
    p.check(&sideboard, QStringLiteral("least size"));
    EXPECT_TRUE(p.misfits.isEmpty()) << p.misfits.join(QLatin1Char('\n')).toStdString();
    // Every cost in sight in the lists.
    for (auto* list : sideboard.findChildren<QListWidget*>()) {
        const auto* fields = dynamic_cast<const TabStopDelegate*>(list->itemDelegate());
        if (!fields)
            continue;
        for (int r = 0; r < list->count(); ++r) {
            const QString row = list->item(r)->text();
            const QString cost = row.section(QLatin1Char('\t'), 1, 1);
            bool shown = false;
            for (const TabStopDelegate::Field& f : fields->ShownFields(row, list->font(), list))
                shown = shown || f.Text == cost;
            EXPECT_TRUE(shown) << list->objectName().toStdString() << ": the cost of \"" << row.toStdString()
                               << "\" is out of sight";
        }
    }
}

// The mana curve with its tallest bar at every height from 1 to 60: the
// bucket labels, "Casting Cost" under them and every count lie inside the
// window and clear of each other, and no text is cut at the window's foot.
TEST(WindowsFit, ManaCurveLabelsAtEveryTallestBar)
{
    Program p;
    const QString deck = qvtest::CardFileBuilder(p.folder + "curve.mdb")
                             .Create([&](const QString& path) { CreateDeckDB(path, NoQuestions()); })
                             .Defaults({{"Edition", "4E"}, {"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}})
                             .Row({{"Name", "Llanowar Elves"}, {"Qty", 1}, {"Cost", "G"}})
                             .Row({{"Name", "Grizzly Bears"}, {"Qty", 1}, {"Cost", "1G"}})
                             .Row({{"Name", "Shivan Dragon"}, {"Qty", 1}, {"Cost", "4RR"}})
                             .Build();
    p.w->load(1, deck);
    p.main().OnShowManaCurve(SlotOfGrid(p.env.st, 1));
    frmManaCurve* chart = OpenManaCurveWindow(p.env.st);
    ASSERT_NE(chart, nullptr);
    chart->show();
    const QColor grey(0x80, 0x80, 0x80);
    for (int tallest = 1; tallest <= 60; ++tallest) {
        SCOPED_TRACE("tallest bar " + std::to_string(tallest));
        {
            DatabasePtr db = OpenDatabase(deck);
            db->Execute(QStringLiteral("UPDATE Cards SET Qty = ? WHERE Name = 'Grizzly Bears'"), {tallest});
            db->Close();
        }
        chart->Draw_Mana_Curve(SlotOfGrid(p.env.st, 1), false);
        QApplication::processEvents();
        ASSERT_EQ(chart->CurveCountsShown()[1], tallest);
        const QStringList misfits = Misfits(chart);
        EXPECT_TRUE(misfits.isEmpty()) << misfits.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(chart->property("DrawnTexts").toStringList().contains("Casting Cost"));
        // Nothing drawn on the window's last row: a text there is cut.
        const QImage shot = chart->grab().toImage();
        int ink = 0;
        for (int y = shot.height() - 1; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ink += shot.pixelColor(x, y) != grey;
        EXPECT_EQ(ink, 0) << "text at the window's foot";
    }
}

// The playtest table made smaller with cards in play near its far edges:
// every card stays on the table, no two cards that lay apart come to lie on
// each other (they keep their order, moved in by as much as they stood out
// or aside), and with the table as large as before each card is back where
// it was put. A negative place is the distance of the card's right (lower)
// edge from the right (bottom) edge of the table the cards were put on.
namespace {

// Cards of player 1 put on the table at the places given (top left
// corners), as drops put them, and shown: their slots (fewer when the table
// is full).
std::vector<int> putCards(PlayTest& table, const QString& entry, const std::vector<QPoint>& places)
{
    std::vector<int> made;
    for (const QPoint& at : places) {
        QString e = entry;
        const int slot = table.Table().CreateCard(1, e, at).Slot;
        if (slot <= 0)
            break;
        table.Table().Boxes[size_t(slot)].Pos = at;
        table.Table().RedrawCard(slot);
        made.push_back(slot);
    }
    table.SyncCards();
    QApplication::processEvents();
    return made;
}

} // namespace

TEST(WindowsFit, CardsInPlayStayOnTheTableWhenItShrinks)
{
    struct Case {
        const char* What;
        QSize Window; // the window made this size (restored)
        std::vector<QPoint> Put;
    };
    const std::vector<Case> cases = {
        {"past the right, side by side and one above the other", {643, 545},
         {{-10, 80}, {-90, 90}, {-170, 100}, {-10, 200}}},
        {"past the bottom, side by side", {643, 545}, {{80, -10}, {160, -20}, {400, -100}, {200, -300}}},
        {"past both edges, in a block", {643, 545}, {{-10, -10}, {-90, -10}, {-10, -110}, {-90, -110}}},
        {"the three of the least table", {521, 350}, {{-10, -10}, {-110, 80}, {80, -10}}},
        {"a crowd in the corner of the least table", {521, 350},
         {{-10, -10}, {-90, -10}, {-170, -10}, {-10, -110}, {-90, -110}, {-170, -110}, {-250, -60}}},
        {"a row longer than the least table", {521, 350},
         {{-10, -10}, {-90, -10}, {-170, -10}, {-250, -10}, {-330, -10}, {-410, -10}, {-490, -10}, {-570, -10}}},
    };
    Program p;
    const QString playDeck = makeDeck(p.env.st, p.folder + "playtest.mdb",
                                      {{"Grizzly Bears", "4E", 20}, {"Forest (1)", "4E", 20}});
    PlayTest* table = p.playTable(playDeck);
    ASSERT_NE(table, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        table->showMaximized();
        QApplication::processEvents();
        ASSERT_TRUE(table->isMaximized());
        const QSize big = table->TableArea()->size();
        std::vector<int> inPlay;
        std::vector<QRect> put;
        const QSize card = table->Table().CardTemplate;
        std::vector<QPoint> places;
        for (QPoint at : c.Put) {
            if (at.x() < 0)
                at.setX(big.width() + at.x() - card.width());
            if (at.y() < 0)
                at.setY(big.height() + at.y() - card.height());
            places.push_back(at);
        }
        ASSERT_FALSE(table->Table().List(1, Zone::Hand).Row(0).isEmpty());
        inPlay = putCards(*table, table->Table().List(1, Zone::Hand).Row(0), places);
        ASSERT_EQ(inPlay.size(), places.size());
        for (int slot : inPlay)
            put.push_back(table->Card(slot)->geometry());
        table->showNormal();
        table->resize(c.Window);
        QApplication::processEvents();
        const QRect room = table->TableArea()->rect();
        ASSERT_LT(room.width(), big.width()) << "the table did not shrink";
        for (size_t i = 0; i < inPlay.size(); ++i) {
            const QRect now = table->Card(inPlay[i])->geometry();
            EXPECT_TRUE(room.contains(now)) << "card " << i << " at " << now.x() << "," << now.y() << " " << now.width()
                                            << "x" << now.height() << " on a table of " << room.width() << "x"
                                            << room.height();
            for (size_t j = 0; j < i; ++j) {
                const bool apart = !put[i].intersects(put[j]);
                EXPECT_FALSE(apart && now.intersects(table->Card(inPlay[j])->geometry()))
                    << "cards " << j << " and " << i << " lie on each other";
            }
        }
        table->showMaximized();
        QApplication::processEvents();
        for (size_t i = 0; i < inPlay.size(); ++i)
            EXPECT_EQ(table->Card(inPlay[i])->geometry(), put[i]) << "card " << i;
        for (int slot : inPlay)
            table->Table().RemoveObject(slot);
        table->SyncCards();
    }
    table->close();
    QApplication::processEvents();
}

// Forty-two cards in play, spread over the maximised table, with the window
// then restored to its least size (on a desktop at 100 % and at 150 %): no
// card lies over a player's frame (its lists, buttons and life box), no two
// cards that lay apart lie on each other, and each lies on the table, which
// scrolls to bring any of them into sight.
TEST(WindowsFit, FortyTwoCardsStayInReachOnTheLeastTable)
{
    qvtest::AlsoRunAtScales({1.5});
    Program p;
    const QString playDeck = makeDeck(p.env.st, p.folder + "playtest.mdb", {{"Grizzly Bears", "4E", 60}});
    PlayTest* table = p.playTable(playDeck);
    ASSERT_NE(table, nullptr);
    table->showMaximized();
    QApplication::processEvents();
    const QSize big = table->TableArea()->size();
    const QSize card = table->Table().CardTemplate;
    std::vector<QPoint> places;
    for (int i = 0; i < 42; ++i)
        places.emplace_back(8 + (i % 7) * (big.width() - card.width() - 16) / 6, 8 + (i / 7) * (big.height() - card.height() - 16) / 5);
    const std::vector<int> inPlay = putCards(*table, QStringLiteral("Grizzly Bears\t\t|4E"), places);
    ASSERT_EQ(inPlay.size(), places.size());
    std::vector<QRect> put;
    for (int slot : inPlay)
        put.push_back(table->Card(slot)->geometry());

    table->showNormal();
    table->resize(1, 1);
    QApplication::processEvents();
    auto* scroll = table->findChild<QScrollArea*>(QStringLiteral("TableScroll"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_LT(scroll->viewport()->width(), big.width()) << "the table did not shrink";
    const QRect content = table->TableArea()->rect();
    const QRect frames[] = {table->PLAYER(1)->geometry(), table->PLAYER(2)->geometry()};
    for (size_t i = 0; i < inPlay.size(); ++i) {
        SCOPED_TRACE("card " + std::to_string(i));
        CardWidget* c = table->Card(inPlay[i]);
        const QRect now = c->geometry();
        EXPECT_TRUE(content.contains(now)) << now.x() << "," << now.y() << " on a table of " << content.width() << "x"
                                           << content.height();
        for (const QRect& f : frames)
            EXPECT_FALSE(now.intersects(f)) << "over a player's frame at " << now.x() << "," << now.y();
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(!put[i].intersects(put[j]) && now.intersects(table->Card(inPlay[j])->geometry()))
                << "lies on card " << j;
        scroll->ensureWidgetVisible(c, 0, 0);
        const QRect seen(c->mapTo(scroll->viewport(), QPoint(0, 0)), c->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(seen)) << "not brought into sight";
    }
    table->close();
    QApplication::processEvents();
}

// The record editor (a deck's 18 fields) and the filter dialog on a 1024 x
// 600 screen at 150 % (683 x 400 to the program), and on the usual screen:
// each opens inside the screen's work area with its buttons in sight; a
// window taller than the screen scrolls its fields. The filter dialog
// names every edition and spell type whole and shows every language.
TEST(WindowsFit, RecordEditorAndFilterDialogOnASmallScreen)
{
    qvtest::AlsoRunOnDesktops({SmallFramedDesktop});
    Program p;
    Main& m = p.main();
    auto onScreen = [&](QWidget* w) {
        const QRect area = w->screen()->availableGeometry();
        const QRect box = w->frameGeometry();
        EXPECT_TRUE(area.contains(box)) << w->objectName().toStdString() << ": " << box.x() << "," << box.y() << " "
                                        << box.width() << "x" << box.height() << " on " << area.width() << "x"
                                        << area.height();
        for (const char* button : {"OK_Button", "Cancel_Button"}) {
            auto* b = w->findChild<QPushButton*>(QString::fromLatin1(button));
            ASSERT_NE(b, nullptr) << button;
            // In sight: inside the window, and where it scrolls, inside the area in sight.
            const QRect at(b->mapTo(w, QPoint(0, 0)), b->size());
            QRect seen = w->rect();
            for (QWidget* up = b->parentWidget(); up && up != w; up = up->parentWidget())
                if (qobject_cast<QAbstractScrollArea*>(up->parentWidget()))
                    seen = QRect(up->mapTo(w, QPoint(0, 0)), up->size());
            if (!seen.contains(at))
                ADD_FAILURE() << w->objectName().toStdString() << ": " << button << " is out of sight";
        }
    };
    ASSERT_TRUE(m.OnEditCard);
    p.checkModal("record editor", [&] { m.OnEditCard(PaneOfGrid(m, 1)); }, onScreen);
    FiltersForm filters(p.env.st, m.SearchWindowHost(), FilterRequest{int16_t(DatabaseKind::Deck), &SlotOfGrid(p.env.st, 1)}, &m);
    p.check(&filters);
    onScreen(&filters);
    for (const char* name : {"EditionsList", "SpellType", "LangList"}) {
        auto* list = filters.findChild<QListWidget*>(QString::fromLatin1(name));
        ASSERT_NE(list, nullptr) << name;
        for (int r = 0; r < list->count(); ++r)
            EXPECT_LE(list->sizeHintForIndex(list->model()->index(r, 0)).width(), list->viewport()->width())
                << name << ": \"" << list->item(r)->text().toStdString() << "\" is cut";
    }
    auto* languages = filters.findChild<QListWidget*>(QStringLiteral("LangList"));
    const QRect lastLanguage = languages->visualItemRect(languages->item(languages->count() - 1));
    EXPECT_TRUE(languages->viewport()->rect().contains(lastLanguage)) << "the languages list shows "
                                                                       << languages->viewport()->height() / std::max(1, lastLanguage.height())
                                                                       << " of " << languages->count() << " rows";
    EXPECT_TRUE(p.misfits.isEmpty()) << p.misfits.join(QLatin1Char('\n')).toStdString();
}
// Every window on small screens with a window manager (683 x 400 at 150 %,
// 800 x 600 at 100 %, each under a panel), and on the usual screen: the
// frame, not only the client area, lies inside the screen's work area, as
// the window opens, once the window manager's answers have come. The main
// window at its first start and the playtest table restored from maximised
// are among them.
TEST(WindowsFit, EveryFrameInsideTheWorkAreaOfASmallScreen)
{
    qvtest::AlsoRunOnDesktops({SmallFramedDesktop, {1, 800, 624, QMargins(1, 20, 1, 5), 24}});
    // The window manager's frame, as the program sees it on both.
    const bool managed = QGuiApplication::platformName() == QLatin1String("qvframed");
    const QMargins managerFrame(1, 20, 1, 5);
    QStringList outside;
    auto inside = [&](QWidget* w, const QString& what) {
        if (!w) {
            outside << what + QStringLiteral(": not shown");
            return;
        }
        settleFrame(w);
        const QRect area = w->screen()->availableGeometry();
        const QRect box = w->frameGeometry();
        const bool framed = !(w->windowFlags() & Qt::FramelessWindowHint) && w->windowType() != Qt::SplashScreen;
        if (!area.contains(box) || (framed && box == w->geometry()))
            outside << QStringLiteral("%1: %2,%3 %4x%5 (frame %6) on %7,%8 %9x%10")
                           .arg(what).arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                           .arg(box == w->geometry() ? QStringLiteral("none") : QStringLiteral("around"))
                           .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    };
    {
        qvtest::TestProgram program;
        inside(&program.window(), QStringLiteral("main window at its first start"));
        if (managed) {
            EXPECT_EQ(program.window().windowHandle()->frameMargins(), managerFrame);
        }
    }
    Program p;
    Main& m = p.main();
    auto shown = [&](QWidget* w, const QString& what) {
        if (w) {
            w->show();
            QApplication::processEvents();
        }
        inside(w, what);
    };
    // The playtest table as it opens (maximised) and restored.
    const QString playDeck = makeDeck(p.env.st, p.folder + "playtest.mdb",
                                      {{"Grizzly Bears", "4E", 20}, {"Forest (1)", "4E", 20}});
    PlayTest* table = p.playTable(playDeck);
    inside(table, QStringLiteral("playtest table"));
    if (table) {
        EXPECT_TRUE(table->isMaximized());
        table->showNormal();
        inside(table, QStringLiteral("playtest table restored"));
        EXPECT_FALSE(table->isMaximized());
        int16_t sideboardLoaded = 0;
        Sideboard sideboard(p.env.st, sideboardLoaded, table);
        sideboard.Form_Load(p.deck + "|" + p.deck);
        shown(&sideboard, QStringLiteral("sideboard editor"));
        CreateCardForm createCard(p.env.st, table);
        createCard.Form_Load();
        shown(&createCard, QStringLiteral("create card"));
        table->close();
    }
    p.w->grid(1)->SelBookmarkAdd(p.w->grid(1)->RowBookmark(0));
    m.MenuItem("mnuPrintProxy")->trigger();
    inside(p.top<ProxyWin>("ProxyWin"), QStringLiteral("proxy window"));
    m.MenuItem("mnuCalcProb")->trigger();
    inside(p.top<ProbabilityForm>("ProbabilityForm"), QStringLiteral("probabilities"));
    m.OnShowStatistics(SlotOfGrid(p.env.st, 1));
    inside(p.top<StatsForm>("StatsForm"), QStringLiteral("statistics"));
    if (auto* stats = p.top<StatsForm>("StatsForm"))
        stats->close();
    m.OnShowManaCurve(SlotOfGrid(p.env.st, 1));
    shown(OpenManaCurveWindow(p.env.st), QStringLiteral("mana curve"));
    m.MenuItem("mnuSealedDeck")->trigger();
    shown(OpenSealedDeck(p.env.st), QStringLiteral("sealed deck"));
    m.MenuItem("mnuViewCard")->trigger();
    shown(OpenViewCard(p.env.st), QStringLiteral("card view"));
    p.checkModal("record editor", [&] {
        QTimer::singleShot(0, [&] { inside(QApplication::activeModalWidget(), QStringLiteral("record editor")); });
        m.OnEditCard(PaneOfGrid(m, 1));
    });
    About about(&m);
    shown(&about, QStringLiteral("about"));
    Loadfrm splash(p.env.st);
    shown(&splash, QStringLiteral("start-up window"));
    ::Setup setup(p.env.st, &m, PlayTestPage, &m);
    shown(&setup, QStringLiteral("setup"));
    FiltersForm filters(p.env.st, m.SearchWindowHost(), FilterRequest{int16_t(DatabaseKind::Deck), &SlotOfGrid(p.env.st, 1)}, &m);
    shown(&filters, QStringLiteral("filters"));
    FindForm find(p.env.st, m.SearchWindowHost(), SlotOfGrid(p.env.st, 1), &m);
    shown(&find, QStringLiteral("find"));
    SQLForm sql(p.env.st, m.SearchWindowHost(), &m);
    shown(&sql, QStringLiteral("query editor"));
    FieldsForm fields(p.env.st, FieldsRequest{}, p.w->grid(1), &m);
    shown(&fields, QStringLiteral("fields"));
    NotesForm notes(p.env.st, SlotOfGrid(p.env.st, 1), &m);
    notes.Form_Load();
    shown(&notes, QStringLiteral("notes"));
    PrintHTML saveAs(p.env.st, PaneOfGrid(m, 1), &m);
    shown(&saveAs, QStringLiteral("save as"));
    ChooseForm choose(1, &m);
    shown(&choose, QStringLiteral("choose"));
    PrintFormat printFormat(PrintFormatRequest{LongName, 1}, &m);
    shown(&printFormat, QStringLiteral("print format"));
    TransferFindings findings;
    findings.Direction = TransferDirection::FromInventory;
    findings.Lines = {LongName + "\t32000 in the deck, 0 in the inventory"};
    findings.Status = QStringLiteral("1 card is missing from your Inventory.");
    addsubinvfrm results(p.env.st, p.deck, p.inventory, findings, &m);
    shown(&results, QStringLiteral("transfer results"));
    EditionForm editions(p.env.st, EditionChooserMode::AddEditions, p.inventory, &m);
    shown(&editions, QStringLiteral("editions"));
    CardDataForm cardData(p.env.st, &m);
    shown(&cardData, QStringLiteral("card data"));
    HelpWindow help(p.env.st.AppDir + "help", &m);
    shown(&help, QStringLiteral("help"));
    frmBrowser browser(&m);
    shown(&browser, QStringLiteral("browser"));
    EXPECT_TRUE(outside.isEmpty()) << "at scale " << qvtest::RunningScale() << ":\n"
                                   << outside.join(QLatin1Char('\n')).toStdString();
}
namespace {

// A card name as a list shows it: whole, or cut in its middle (its first
// and last letters kept, an ellipsis between).
bool nameShown(const QString& shown, const QString& name)
{
    if (shown == name)
        return true;
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    return cut > 0 && cut + 1 < shown.size() && name.startsWith(shown.left(cut))
           && name.endsWith(shown.mid(cut + 1)) && shown.size() <= name.size();
}

// What a list of TAB fields does not show of a row that holds a card name
// (and, where the row has one, its cost in braces): "" when the name is
// whole or cut in its middle, the cost whole and inside the list's view.
QString cardRowMisfit(QListWidget* list, int row, const QString& name, const QString& cost)
{
    const auto* fields = dynamic_cast<const TabStopDelegate*>(list->itemDelegate());
    if (!fields)
        return QStringLiteral("no fields");
    const QString text = list->item(row)->text();
    const QList<TabStopDelegate::Field> shown = fields->ShownFields(text, list->font(), list);
    const QFontMetricsF fm(list->font());
    qsizetype n = -1, c = -1;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (nameShown(shown[i].Text, name) && n < 0)
            n = i;
        if (!cost.isEmpty() && shown[i].Text == cost)
            c = i;
    }
    QStringList parts;
    for (const TabStopDelegate::Field& f : shown)
        parts << QStringLiteral("%1@%2").arg(f.Text).arg(f.X);
    const QString drawn = QStringLiteral(" (\"%1\" shows %2)").arg(text, parts.join(QStringLiteral(", ")));
    if (n < 0)
        return QStringLiteral("the name is cut") + drawn;
    if (cost.isEmpty())
        return shown[n].X + fm.horizontalAdvance(shown[n].Text) <= list->viewport()->width()
                   ? QString()
                   : QStringLiteral("the name passes the list's edge") + drawn;
    if (c < 0)
        return QStringLiteral("the cost is out of sight") + drawn;
    if (shown[c].X + fm.horizontalAdvance(shown[c].Text) > list->viewport()->width())
        return QStringLiteral("the cost passes the list's edge") + drawn;
    if (shown[n].X + fm.horizontalAdvance(shown[n].Text) > shown[c].X)
        return QStringLiteral("the name runs into the cost") + drawn;
    return {};
}

// Whether a text typed into a line edit shows whole.
bool typedWhole(QLineEdit* box, const QString& text)
{
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.rect = box->rect();
    opt.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box);
    const QRect room = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box);
    // A line edit keeps two pixels of its own beside the text.
    return QFontMetrics(box->font()).horizontalAdvance(text) + 4 <= room.width();
}

// A list row shows its text whole on the lines it wraps into.
bool wrappedWhole(QListWidget* list, int row)
{
    const auto* fields = dynamic_cast<const TabStopDelegate*>(list->itemDelegate());
    if (!fields)
        return false;
    QTextLayout layout(list->item(row)->text());
    const double width = list->viewport()->width() - 4;
    fields->LayOutLines(layout, list->font(), width);
    const QRectF need = layout.boundingRect();
    return need.width() <= width + 0.5 && need.height() <= list->visualItemRect(list->item(row)).height();
}

} // namespace

// The longest real card names shown where the program lists them: the
// longest name of the deck lists of tests/data (with its cost) and the
// longest name and the longest cost of the shipped master list, in the
// playtest table's four lists, the sideboard editor's two, the probability
// window's deck list, and the search box; each name whole or cut in its
// middle and each cost whole in sight. The help window's longest title and
// the statistics window's legality lines are whole on the lines they wrap
// into.
TEST(WindowsFit, LongestRealNamesInSight)
{
    // The names and costs, as the shipped master list has them.
    struct Card {
        QString Name, Cost;
    };
    const std::vector<Card> cards = {{"Circle of Protection: Red", "1W"},
                                     {"Merfolk of the Pearl Trident", "U"},
                                     {"Force of Nature", "2GGGG"}};
    const QString master = QString::fromUtf8(qvtest::readFile(qvtest::sourceFile("data/master.txt")));
    for (const Card& c : cards)
        ASSERT_TRUE(master.contains(c.Name + "\t") && master.contains("\t" + c.Cost + "\t")) << c.Name.toStdString();
    ASSERT_TRUE(QString::fromUtf8(qvtest::readFile(qvtest::fixture("deck_lists/rw_burn_sideboard_heading.txt")))
                    .contains(cards[0].Name));

    Program p;
    qvtest::CardFileBuilder builder(p.folder + "longest.mdb");
    builder.Create([&](const QString& path) { CreateDeckDB(path, NoQuestions()); })
        .Defaults({{"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}, {"Sideboard", 2}, {"Qty", 8}, {"Edition", "4E"}});
    for (const Card& c : cards)
        builder.Row({{"Name", c.Name}, {"Cost", c.Cost}});
    const QString deck = builder.Build();
    p.w->load(1, deck);
    QStringList misfits;
    // Every row of a list that names one of the cards.
    auto checkRows = [&](const QString& where, QListWidget* list, bool costs) {
        ASSERT_NE(list, nullptr) << where.toStdString();
        int named = 0;
        for (int r = 0; r < list->count(); ++r)
            for (const Card& c : cards)
                if (list->item(r)->text().contains(c.Name)) {
                    ++named;
                    const QString m = cardRowMisfit(list, r, c.Name, costs ? "{" + c.Cost + "}" : QString());
                    if (!m.isEmpty())
                        misfits << where + QStringLiteral(": ") + m;
                }
        EXPECT_GT(named, 0) << where.toStdString() << " lists none of the cards";
    };

    // The playtest table: a hand dealt, the library turned face up, a card
    // of each in the graveyard and removed from the game.
    PlayTest* table = p.playTable(deck);
    ASSERT_NE(table, nullptr);
    table->MenuItem("mnureveal11")->trigger();
    for (Zone z : {Zone::Graveyard, Zone::OutOfPlay})
        for (const Card& c : cards)
            table->Table().List(1, z).Rows << zone::MakeEntry(c.Name, c.Cost, "4E");
    table->SyncLists();
    table->showNormal();
    QApplication::processEvents();
    for (const char* list : {"Hand1", "Library1", "GraveYard1", "Out_Of_Play1"})
        checkRows(QStringLiteral("playtest ") + list, table->findChild<QListWidget*>(list), true);
    table->close();

    int16_t sideboardLoaded = 0;
    Sideboard sideboard(p.env.st, sideboardLoaded, &p.main());
    sideboard.Form_Load(deck + "|" + deck);
    sideboard.show();
    QApplication::processEvents();
    checkRows("sideboard deck", sideboard.DeckList(1), true);
    checkRows("sideboard", sideboard.SideboardList(1), true);

    p.main().MenuItem("mnuCalcProb")->trigger();
    auto* probabilities = p.top<ProbabilityForm>("ProbabilityForm");
    ASSERT_NE(probabilities, nullptr);
    checkRows("probability deck list", probabilities->DeckList(), false);

    // The search box of a grid, in a window of 1500 x 900.
    p.main().showNormal();
    p.main().resize(1500, 900);
    QApplication::processEvents();
    for (int grid : {1, 2})
        if (!typedWhole(PaneOfGrid(p.main(), grid).Search(), cards[0].Name))
            misfits << QStringLiteral("search box %1: \"%2\" is cut (%3 pixels wide)")
                           .arg(grid).arg(cards[0].Name).arg(PaneOfGrid(p.main(), grid).Search()->width());

    // The help window's contents at the size it opens with.
    HelpWindow help(qvtest::sourceFile("data/help"), &p.main());
    help.show();
    QApplication::processEvents();
    int longest = -1;
    for (int r = 0; r < help.Contents()->count(); ++r)
        if (longest < 0 || help.Contents()->item(r)->text().size() > help.Contents()->item(longest)->text().size())
            longest = r;
    ASSERT_GE(longest, 0);
    if (!wrappedWhole(help.Contents(), longest) && !help.Contents()->wordWrap())
        misfits << QStringLiteral("help contents: \"%1\" is cut").arg(help.Contents()->item(longest)->text());
    {
        const QListWidgetItem* item = help.Contents()->item(longest);
        const QRect room = help.Contents()->visualItemRect(item);
        const QRect need = QFontMetrics(help.Contents()->font())
                               .boundingRect(QRect(0, 0, help.Contents()->viewport()->width() - 6, 10000),
                                             Qt::TextWordWrap, item->text());
        if (need.height() > room.height() || need.width() > help.Contents()->viewport()->width())
            misfits << QStringLiteral("help contents: \"%1\" needs %2x%3, has %4x%5")
                           .arg(item->text()).arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height());
    }

    // The statistics window's lines of a Type I check of the deck (more
    // than four of each card, the legal editions) and a starting hand.
    p.main().OnShowStatistics(SlotOfGrid(p.env.st, 1));
    auto* stats = p.top<StatsForm>("StatsForm");
    ASSERT_NE(stats, nullptr);
    auto* type = stats->findChild<QComboBox*>("TypeCombo");
    ASSERT_NE(type, nullptr);
    type->setCurrentIndex(0);
    emit type->activated(0);
    QApplication::processEvents();
    QListWidget* lines = stats->statslist();
    ASSERT_GT(lines->count(), 4);
    for (int r = 0; r < lines->count(); ++r)
        if (!wrappedWhole(lines, r))
            misfits << QStringLiteral("statistics: \"%1\" is cut").arg(lines->item(r)->text());
    EXPECT_GE(lines->viewport()->height() / std::max(1, lines->sizeHintForRow(0)), 12)
        << "the message list shows too few lines";
    stats->close();

    EXPECT_TRUE(misfits.isEmpty()) << misfits.join(QLatin1Char('\n')).toStdString();
}

// The Value column at its built-in width shows a price up to 99,999.99
// whole (as the grid's own measure of its cells says), with the currency
// format and without, in a deck, an inventory and the master list; a width
// the user stored for it stays as it is.
TEST(WindowsFit, ValueColumnShowsAPriceWhole)
{
    for (int16_t currency : {int16_t(-1), int16_t(0)}) {
        SCOPED_TRACE(currency ? "currency" : "plain");
        Program p;
        p.env.st.Settings.UseCurrencyFormat = currency;
        auto priced = [&](const QString& file, DatabaseKind kind) {
            qvtest::CardFileBuilder b(p.folder + file);
            b.Create([&](const QString& path) {
                if (kind == DatabaseKind::Deck)
                    CreateDeckDB(path, NoQuestions());
                else if (kind == DatabaseKind::Inventory)
                    CreateInventoryDB(path);
                else
                    CreateMasterDB(path);
            });
            b.Defaults({{"Edition", "4E"}, {"PrintFormat", "NF"}});
            for (double value : {99999.99, 25.5, 152.0, 0.25})
                b.Row({{"Name", QStringLiteral("Card at %1").arg(value)}, {"Value", value}});
            return b.Build();
        };
        for (DatabaseKind kind : {DatabaseKind::Deck, DatabaseKind::Inventory, DatabaseKind::Master}) {
            SCOPED_TRACE(int(kind));
            p.w->load(1, priced(QStringLiteral("priced%1.mdb").arg(int(kind)), kind));
            DataGrid* g = p.w->grid(1);
            const int value = g->ColumnIndexOf("Value");
            ASSERT_GE(value, 0);
            QTableView* view = g->FrozenView()->isColumnHidden(value) ? g->View() : g->FrozenView();
            QApplication::processEvents();
            // What the view's delegate says each shown price needs, and the grid line.
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.font = view->font();
            QAbstractItemModel* shown = view->model();
            for (int r = 0; r < shown->rowCount(); ++r) {
                const QModelIndex cell = shown->index(r, value);
                const int need = view->itemDelegate()->sizeHint(option, cell).width() + (view->showGrid() ? 1 : 0);
                EXPECT_GE(view->horizontalHeader()->sectionSize(value), need)
                    << "the column cuts \"" << cell.data().toString().toStdString() << "\"";
            }
        }
        // A width the user stored.
        ColumnLayout& deck = p.env.st.ColumnSettings[KindIndex(DatabaseKind::Deck)];
        for (size_t i = 0; i < size_t(ColumnLayout::Size); ++i)
            if (deck.Name[i] == "Value")
                deck.Width[i] = 300;
        p.w->load(1, priced("stored.mdb", DatabaseKind::Deck));
        EXPECT_EQ(std::lround(p.w->grid(1)->Column(p.w->grid(1)->ColumnIndexOf("Value")).Width()), 300);
    }
}

// Texts the windows list, whole where they are shown (at 100 %, and at 150 %
// with a 14 pt desktop font): a split card's names in other languages on the
// card view's Language page, the last line of Draw Probability's results,
// the field names of the Options dialog's print-format grid, the proxy
// queue's rows.
TEST(WindowsFit, ListedTextsAreWhole)
{
    qvtest::AlsoRunOnDesktops({{1.5, 1920, 1080, QMargins(), 0, LargeDesktopFont}});
    Program p;
    Main& m = p.main();
    QStringList cut;

    // A split card of the master list, current in the top grid, with its
    // names in the language file (each up to the field's 40 characters).
    const QString split = QStringLiteral("Archon of Lanterns // Herald of Dawn");
    insertRows(p.master, "INSERT INTO Cards (Name, Edition, Rarity, Color, Type, Mana, PrintFormat) VALUES (?, ?, ?, ?, ?, ?, ?)",
               {{split, "4E", "R", "W", "Creature", 1, "NF"}});
    QDir().mkpath(p.env.st.AppDir + "data");
    const QString languages = p.env.st.AppDir + "data/Language.mdb";
    CreateLanguageDB(languages);
    insertRows(languages,
               "INSERT INTO Cards (Name, German, French, Italian, Spanish, Portuguese, Chinese, Japanese, Korean) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
               {{split, QStringLiteral("Laternenarchon // Herold der Dämmerung"),
                 QStringLiteral("Archonte des lanternes // Héraut d'aube"), QStringLiteral("Arconte delle lanterne // Araldo d'alba"),
                 QStringLiteral("Arconte de faroles // Heraldo del alba"), QStringLiteral("Arconte das lanternas // Arauto da alva"),
                 QStringLiteral("灯笼执政官 // 黎明传令使"), QStringLiteral("灯火の見張りの執政官 // 冷たき夜明けの先触れ"),
                 QStringLiteral("등불 파수꾼의 집정관 // 차가운 새벽의 전령")}});
    (void)OpenLanguageDB(p.env.st);
    const QString deck = makeDeck(p.env.st, p.folder + "split.mdb", {{split, "4E", 1}, {LongName, "4E", 4}});
    p.w->load(1, deck);
    m.ActivateGrid(PaneOfGrid(m, 1));
    p.w->grid(1)->SetCurrentBookmark(p.w->grid(1)->RowBookmark(0));
    m.MenuItem("mnuViewCard")->trigger();
    viewcardform* view = OpenViewCard(p.env.st);
    ASSERT_NE(view, nullptr);
    view->show();
    view->findChild<QTabWidget*>()->setCurrentIndex(0);
    QApplication::processEvents();
    int foreign = 0;
    for (int row = 0; row < 9; ++row) {
        auto* name = view->findChild<QLabel*>(QStringLiteral("langtext%1").arg(row));
        ASSERT_NE(name, nullptr);
        if (name->text().contains("//"))
            ++foreign;
        const QRect need = name->fontMetrics().boundingRect(QRect(0, 0, name->width(), 10000),
                                                            name->wordWrap() ? int(Qt::TextWordWrap) : 0, name->text());
        if (need.width() > name->width() || need.height() > name->height())
            cut << QStringLiteral("card view: \"%1\" needs %2x%3, has %4x%5")
                       .arg(name->text()).arg(need.width()).arg(need.height()).arg(name->width()).arg(name->height());
    }
    EXPECT_EQ(foreign, 9) << "the Language page does not show the names";
    view->close();

    // Draw Probability's results for the 40-character card.
    m.MenuItem("mnuCalcProb")->trigger();
    auto* probabilities = p.top<ProbabilityForm>("ProbabilityForm");
    ASSERT_NE(probabilities, nullptr);
    probabilities->DeckList()->setCurrentRow(1);
    probabilities->findChild<QPushButton*>("Arrow_0")->click();
    probabilities->findChild<QPushButton*>("GoBtn")->click();
    QApplication::processEvents();
    // Each line of a list whole on the lines it wraps into.
    auto linesWhole = [&](const QString& where, QListWidget* list) {
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->count(), 0) << where.toStdString();
        for (int r = 0; r < list->count(); ++r)
            if (!wrappedWhole(list, r))
                cut << QStringLiteral("%1: \"%2\" is cut").arg(where, list->item(r)->text());
    };
    linesWhole(QStringLiteral("probability"), probabilities->findChild<QListWidget*>("ProbList"));
    probabilities->close();

    // The print-format grid of each kind.
    ::Setup setup(p.env.st, &m, PrintFormatPage, &m);
    setup.show();
    auto* kinds = setup.findChild<QComboBox*>("PFCombo");
    auto* grid = setup.findChild<QTableWidget*>("WidthGrid");
    ASSERT_NE(kinds, nullptr);
    ASSERT_NE(grid, nullptr);
    for (int k = 0; k < kinds->count(); ++k) {
        kinds->setCurrentIndex(k);
        QApplication::processEvents();
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c) {
                const QString text = grid->item(r, c) ? grid->item(r, c)->text() : QString();
                const int need = grid->fontMetrics().horizontalAdvance(text) + 6;
                if (need > grid->columnWidth(c) || grid->columnViewportPosition(c) + grid->columnWidth(c) > grid->viewport()->width())
                    cut << QStringLiteral("print format %1: \"%2\" needs %3, has %4 at %5 of %6")
                               .arg(kinds->itemText(k), text).arg(need).arg(grid->columnWidth(c))
                               .arg(grid->columnViewportPosition(c)).arg(grid->viewport()->width());
            }
    }
    setup.close();

    // The proxy queue.
    p.w->grid(1)->SelBookmarkAdd(p.w->grid(1)->RowBookmark(1));
    m.MenuItem("mnuPrintProxy")->trigger();
    auto* proxies = p.top<ProxyWin>("ProxyWin");
    ASSERT_NE(proxies, nullptr);
    linesWhole(QStringLiteral("proxy queue"), proxies->findChild<QListWidget*>("ProxyQueueList"));
    proxies->close();

    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}
