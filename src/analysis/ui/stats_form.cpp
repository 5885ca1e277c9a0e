/*
 * Shows the statistics of one grid in six read-only panes, with deck tools that write their
 * results into a shared message list. Form_Load runs the report, fills the panes and enables the
 * tools for a deck only; the form is meant to be shown only if it returns true. The drawing tools
 * share state: the deck is loaded into copies_, its shuffled order is kept in the hidden
 * sortList_, and nextCard_ moves through that order from the starting hand to the single draws. An
 * inventory check discards this state.
 */
#include "analysis/ui/stats_form.h"

#include "analysis/deck_checks.h"
#include "analysis/legality.h"
#include "analysis/ui/list_copy_keys.h"
#include "analysis/ui/probability_form.h"
#include "app/app_state.h"
#include "app/random_source.h"
#include "app/services.h"
#include "app/ui/place_form.h"
#include "app/ui/tab_stop_delegate.h"
#include "app/ui/ui_command_questions.h"
#include "app/ui/window_metrics.h"
#include "mainwin/ui/help_window.h"
#include "db/busy_cursor.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "platform/richtext/rtf_reader.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTextEdit>

namespace {

// Most lines the message list takes before the draws refuse.
constexpr int MaxListLines = 300;
// The message list's height (twips): the design's, and the one it has.
constexpr int DesignMessageListTwips = 1740;
constexpr int MessageListTwips = 2880;

} // namespace

StatsForm::StatsForm(AppState& state, GridSlot& grid, QWidget* owner) : QDialog(owner), state_(state), grid_(grid)
{
    setObjectName(QStringLiteral("StatsForm"));
    setWindowTitle(QStringLiteral("Statistics"));
    // CustomizeWindowHint turns off the default title bar buttons and only the title is asked for
    // again, so the window has no close button and OK is there to close it.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(SansSerifFont(true));

    // The position in this table is the index into panes_, and Apply lists its texts in the same
    // order. A pane moved here must be moved there too, or the texts land in the wrong frames.
    const char* paneNames[6] = {"rtbstats", "rtbcolor", "rtbtype", "rtbrarity", "rtbedition", "rtbcc"};
    struct Frame {
        const char* name;
        const char* caption;
        int pane; // index into paneNames
        int l, t, w, h, pl, pt, pw, ph;
    };
    // Frames are listed by their place on the window, not by pane number: the first, frmcolor, has
    // pane 1 and so holds rtbcolor. The first four measures place the box on the window, the last
    // four the pane inside its box.
    const Frame frames[6] = {
        {"frmcolor", "Color Breakdown", 1, 120, 360, 1695, 2175, 120, 360, 1455, 1695},
        {"frmrarity", "Rarity Breakdown", 3, 1920, 360, 1815, 2175, 120, 360, 1575, 1695},
        {"frmedition", "Edition Breakdown", 4, 3840, 360, 2655, 4455, 120, 360, 2415, 3975},
        {"frmmisc", "Statistics", 0, 6600, 360, 2775, 2055, 120, 240, 2535, 1695},
        {"frmTYpe", "Type Breakdown", 2, 120, 2640, 1695, 2175, 120, 360, 1455, 1695},
        {"frmcc", "Avg Casting Cost", 5, 1920, 2640, 1815, 2175, 120, 360, 1575, 1695},
    };
    for (const Frame& f : frames) {
        auto* box = new QGroupBox(QString::fromLatin1(f.caption), this);
        box->setObjectName(QString::fromLatin1(f.name));
        PlaceControl(box, f.l, f.t, f.w, f.h);
        auto* pane = new QTextEdit(box);
        pane->setObjectName(QString::fromLatin1(paneNames[f.pane]));
        pane->setReadOnly(true);
        pane->setFont(ArialFont());
        PlaceControl(pane, f.pl, f.pt, f.pw, f.ph);
        panes_[f.pane] = pane;
    }

    tourneyFrame_ = new QGroupBox(QStringLiteral("Legality Check"), this);
    tourneyFrame_->setObjectName(QStringLiteral("TourneyFrame"));
    PlaceControl(tourneyFrame_, 7200, 2520, 1650, 804);
    typeCombo_ = new QComboBox(tourneyFrame_);
    typeCombo_->setObjectName(QStringLiteral("TypeCombo"));
    typeCombo_->addItems(LegalityFormatItems());
    typeCombo_->setCurrentIndex(-1);
    PlaceControl(typeCombo_, 120, 324, 1440, 330);
    // activated is sent only for a choice made by the user, even when the same format is picked
    // again. The setCurrentIndex call above therefore starts no check, and a check can be
    // repeated.
    connect(typeCombo_, &QComboBox::activated, this, [this](int i) { TypeCombo_Click(i); });

    auto button = [&](const char* name, const char* caption, int l, int t) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(ArialFont());
        // Keeps Enter with OK, which a focused auto-default button would otherwise take over.
        b->setAutoDefault(false);
        PlaceControl(b, l, t, 1212, 360);
        return b;
    };
    shuffle_ = button("ShuffleAndDraw7", "&Starting Hand", 6720, 3480);
    checkInv_ = button("CheckInvBtn", "&Check Inv.", 8040, 3480);
    draw1_ = button("Draw1Card", "&Draw 1 Card", 6720, 3960);
    prob_ = button("ProbBtn", "&Probabilities", 8040, 3960);
    manaCurve_ = button("ManaCurve", "&Mana Curve", 6720, 4440);
    ok_ = button("OK_Button", "&OK", 8040, 4440);
    ok_->setFont(ArialFont(true));
    ok_->setDefault(true);
    connect(shuffle_, &QPushButton::clicked, this, [this] { ShuffleAndDraw7_Click(); });
    connect(checkInv_, &QPushButton::clicked, this, [this] { CheckInvBtn_Click(); });
    connect(draw1_, &QPushButton::clicked, this, [this] { Draw1Card_Click(); });
    connect(prob_, &QPushButton::clicked, this, [this] { ProbBtn_Click(); });
    connect(manaCurve_, &QPushButton::clicked, this, [this] { ManaCurve_Click(); });
    connect(ok_, &QPushButton::clicked, this, [this] { OK_Button_Click(); });

    statslist_ = new QListWidget(this);
    statslist_->setObjectName(QStringLiteral("statslist"));
    // The list the deck tools write to has no label of its own.
    statslist_->setAccessibleName(QStringLiteral("Deck tool messages"));
    statslist_->setFont(ArialFont());
    statslist_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    statslist_->setStyleSheet(QStringLiteral("QListWidget { background-color: #C0C0C0; }"));
    // The tools' lines whole: a line longer than the list is wide goes on
    // below, and the list holds a dozen lines (a starting hand, a legality
    // check) where the design's held six.
    PlaceControl(statslist_, 120, 4920, 9255, MessageListTwips);
    InstallListCopyKeys(statslist_, true);
    statslist_->setItemDelegate(new TabStopDelegate(
        {.Every = 32, .ShownFrom = QChar(127), .ShownAs = QChar(0x2588), .Wrap = true}, statslist_));
    // Long lines are wrapped by the delegate, so no sideways scrolling is needed. Adjust lays the
    // lines out again when the width of the list changes.
    statslist_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statslist_->setResizeMode(QListView::Adjust);

    // Kept hidden as storage: it holds the shuffled names with their sort keys between a starting
    // hand and the later single draws.
    sortList_ = new QListWidget(this);
    sortList_->setObjectName(QStringLiteral("SortList"));
    sortList_->hide();
    PlaceControl(sortList_, 6960, 6720, 1752, 225);

    auto label = [&](const char* name, const QString& text, bool bold, int l, int t, int w, int h) {
        auto* lb = new QLabel(text, this);
        lb->setObjectName(QString::fromLatin1(name));
        lb->setFont(ArialFont(bold));
        PlaceControl(lb, l, t, w, h);
        return lb;
    };
    label("Label3", QStringLiteral("Date Created:"), true, 108, 72, 1224, 168);
    dateCreated_ = label("DateCreatedLabel", QStringLiteral("(none)"), false, 1368, 72, 1536, 168);
    label("Label4", QStringLiteral("Last Updated:"), true, 3504, 72, 1224, 168);
    lastUpdated_ = label("LastUpdatedLabel", QStringLiteral("(none)"), false, 4800, 72, 1224, 168);

    HelpWindow::OfferHelp(this, state_, QStringLiteral("statistics.html#statistics"));

    // The window grows by what the message list gained over the design: 7065 + 2880 - 1740 = 8205
    // twips. The list ends at 4920 + 2880 = 7800, so it stays inside.
    SizeWindowToDesign(this, 9480, 7065 + MessageListTwips - DesignMessageListTwips);
    // On a screen lower than the window, its controls scroll with OK in sight.
    ScrollWhenLargerThanScreen(this, {ok_});
}

bool StatsForm::isDeck() const
{
    return grid_.Kind() == DatabaseKind::Deck;
}

bool StatsForm::Form_Load()
{
    CenterForm(this);
    BusyCursor busy;
    setWindowTitle(QStringLiteral("Statistics for ") + grid_.Path());
    const GridStats stats = StatsOfGrid(state_, grid_);
    TellOutcome(state_, stats.End);
    // The outcome has been told by now. With no rows reported the form stays unfilled, and the
    // callers delete it without showing it.
    if (stats.LastRow == 0)
        return false;
    // The panes are read from the state and not from the value StatsOfGrid returned, so the report
    // has to run first.
    Apply(StatisticsOf(state_).Panes);
    const bool deck = isDeck();
    for (QWidget* w : std::initializer_list<QWidget*>{manaCurve_, checkInv_, shuffle_, draw1_, tourneyFrame_, typeCombo_, prob_})
        w->setEnabled(deck);
    copies_.clear();
    loaded_ = false;

    QLocale locale;
    // The creation date is an extra that must not keep the window from opening. If the handle is
    // null or closed, the date is invalid or reading it throws, the label keeps its "(none)".
    try {
        const DatabasePtr db = grid_.Handle();
        if (db && db->IsOpen()) {
            const QDateTime created = db->TableDef(QStringLiteral("Cards")).DateCreated;
            if (created.isValid())
                dateCreated_->setText(locale.toString(created, QLocale::ShortFormat));
        }
    } catch (...) {
        TellCaught(state_, QStringLiteral("Statistics"));
    }
    const QDateTime updated = grid_.LastUpdated();
    if (updated.isValid())
        lastUpdated_->setText(locale.toString(updated, QLocale::ShortFormat));
    FitLabel(dateCreated_);
    FitLabel(lastUpdated_);
    return true;
}

// Reads each text as RTF into the document of its pane. Besides Form_Load, the recount callback of
// the main window calls this, so an open form takes new figures without being built again.
void StatsForm::Apply(const StatsPanes& panes)
{
    const QString* texts[6] = {&panes.rtbstats, &panes.rtbcolor, &panes.rtbtype, &panes.rtbrarity, &panes.rtbedition,
                               &panes.rtbcc};
    for (int i = 0; i < 6; ++i)
        richtext::RtfReader::Read(*texts[i], *panes_[i]->document());
}

void StatsForm::addLines(const QStringList& lines)
{
    statslist_->addItems(lines);
}

void StatsForm::scrollToEnd() { ScrollLastLineToTop(statslist_); }

// A true result means the user was told and the form closed, so the caller must return at once.
// The test comes before a tool runs: with exactly 300 lines a starting hand is still dealt and
// takes the list past the limit.
bool StatsForm::listFull()
{
    if (statslist_->count() <= MaxListLines)
        return false;
    ShowMessage(state_, QStringLiteral("List Box is full"), msgstyle::Information);
    close();
    return true;
}

void StatsForm::ShuffleAndDraw7_Click()
{
    if (!isDeck()) {
        ShowMessage(state_, QStringLiteral("This is not a Deck"), msgstyle::Exclamation);
        return;
    }
    if (listFull())
        return;
    BusyCursor busy;
    // The deck is loaded once and reused by later shuffles. The loader's lines are shown before
    // its result is tested, so a failure is explained too; loaded_ then stays false and the next
    // click tries again.
    if (!loaded_) {
        QStringList lines;
        loaded_ = LoadDeckCards(state_, grid_, copies_, lines);
        addLines(lines);
        if (!loaded_) {
            scrollToEnd();
            return;
        }
    }
    addLines({QString(), QStringLiteral("Shuffling cards")});
    scrollToEnd();
    statslist_->repaint();
    // Each click shuffles the full library again, whatever was drawn before. The entries carry a
    // sort key in front of the name, which WithoutSortKey takes off for display.
    const QStringList order = SortKeyShuffle(LibraryNames(copies_), ProgramRandom(state_));
    sortList_->clear();
    sortList_->addItems(order);
    shuffled_ = true;
    const int hand = StartingHandSize(int(order.size()));
    // The member itself is the loop counter. After a hand of 7 it stands at 7, the index of the
    // eighth card, which is where Draw1Card_Click goes on.
    for (nextCard_ = 0; nextCard_ < hand; ++nextCard_) {
        addLines({QStringLiteral("   Initial draw:\t") + WithoutSortKey(order[nextCard_])});
        scrollToEnd();
        statslist_->repaint();
    }
}

void StatsForm::Draw1Card_Click()
{
    // The flag is tested and not the list, because an inventory check clears shuffled_ but leaves
    // the old order in sortList_.
    if (!shuffled_) {
        ShowMessage(state_, QStringLiteral("Shuffle first!"), msgstyle::Exclamation);
        return;
    }
    if (listFull())
        return;
    // nextCard_ counts from 0. In a library of 60 the last card is drawn at 59; at 60 the test
    // fails and only the message appears.
    if (nextCard_ < sortList_->count()) {
        addLines({QStringLiteral("     Next card:\t") + WithoutSortKey(sortList_->item(nextCard_)->text())});
        ++nextCard_;
        scrollToEnd();
    } else {
        ShowMessage(state_, QStringLiteral("No more cards to draw!"), msgstyle::OkOnly);
    }
}

void StatsForm::CheckInvBtn_Click()
{
    addLines(CheckInventory(state_, grid_));
    // The next tool loads the deck again, and drawing needs a new starting hand.
    copies_.clear();
    loaded_ = false;
    shuffled_ = false;
    nextCard_ = 0;
    scrollToEnd();
}

void StatsForm::ProbBtn_Click()
{
    if (!isDeck()) {
        ShowMessage(state_, QStringLiteral("This is not a Deck"), msgstyle::Exclamation);
        return;
    }
    try {
        auto* form = new ProbabilityForm(state_, grid_, this);
        if (!form->Form_Load()) {
            delete form;
            return;
        }
        // exec holds this handler until the window is closed, while the menu command of the main
        // window uses show() and goes on at once.
        form->exec();
    } catch (...) {
        TellCaught(state_, QStringLiteral("Probabilities"));
    }
}

// Writes the curve as text into the message list and opens no chart. The empty line sets it off
// from earlier output and is left out when the list is empty.
void StatsForm::ManaCurve_Click()
{
    if (statslist_->count() > 0)
        addLines({QString()});
    addLines(ManaCurveText(state_, grid_));
    ScrollLastLineToTop(statslist_);
}

void StatsForm::TypeCombo_Click(int index)
{
    // The box counts its items from 0 and the check counts formats from 1, so the first item is
    // passed as 1.
    const LegalityCheck check = CheckLegality(state_, grid_, index + 1, copies_);
    TellOutcome(state_, check.End);
    const QStringList& lines = check.Lines;
    if (lines.isEmpty())
        return;
    // copies_ was handed to the check and may hold the deck's cards now. If so, the next starting
    // hand uses them and skips loading. A check without lines returns above and leaves loaded_ as
    // it was.
    loaded_ = !copies_.empty();
    addLines(lines);
    scrollToEnd();
}

void StatsForm::OK_Button_Click() { close(); }
