/*
 * Shows the filter settings of a target in a dialog and writes them back on OK. The constructor
 * builds the controls, then loads the stored filter into them. From then on the controls hold the
 * settings, with quickChoice_ beside them for the edition choice: CollectState reads them into a
 * FilterDialogState, ShowState writes such a value back, and the OK, Reset and edition handlers
 * work through it. With a grid, OK also selects the grid's records again; without one it just
 * stores the filter. The sort list is reordered by dragging, followed through the mouse events of
 * its viewport.
 */
#include "search/ui/filters_form.h"

#include "app/ui/ui_command_questions.h"
#include "app/services.h"
#include "app/ui/window_registry.h"
#include "app/ui/window_metrics.h"
#include "app/app_state.h"
#include "app/ui/place_form.h"
#include "db/busy_cursor.h"
#include "db/grid_slot.h"
#include "db/record_selection.h"
#include "db/slot_database.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/text/vb.h"
#include "search/filter_grammar.h"
#include "search/filter_read_back.h"
#include "search/ui/search_host.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cmath>

namespace {



// Creates a child widget owned by its parent. The object name matters, because later code finds
// some of the frames and buttons by it. The caption is used for buttons and group boxes and
// ignored for other types; the compile-time test keeps setTitle and setText out of types that lack
// them.
template <class T>
T* named(QWidget* parent, const QString& name, const QString& caption = QString())
{
    T* w = new T(parent);
    w->setObjectName(name);
    if constexpr (std::is_base_of_v<QAbstractButton, T> || std::is_base_of_v<QGroupBox, T>) {
        if constexpr (std::is_base_of_v<QGroupBox, T>)
            w->setTitle(caption);
        else
            w->setText(caption);
    }
    return w;
}

QListWidget* checkList(QWidget* parent, const QString& name)
{
    auto* l = named<QListWidget>(parent, name);
    l->setFont(ArialFont(false));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

// Replaces the rows, so earlier check marks are lost. Row i holds entry i, and setChecks and
// checksOf rely on that order.
void fillCheckList(QListWidget* list, const QStringList& entries)
{
    list->clear();
    for (const QString& e : entries) {
        // Constructing the item with the list as its parent appends it and gives the list
        // ownership.
        auto* item = new QListWidgetItem(e, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Sets the check marks by row. Rows beyond the end of the flags are cleared and surplus flags are
// ignored: three rows with one true flag end up checked, unchecked, unchecked.
void setChecks(QListWidget* list, const std::vector<bool>& flags)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(i < int(flags.size()) && flags[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    if (list->count() > 0)
        list->scrollToItem(list->item(0));
}

// The counterpart of setChecks: one flag per row, in row order.
std::vector<bool> checksOf(const QListWidget* list)
{
    std::vector<bool> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->checkState() == Qt::Checked);
    return out;
}

// The data fields of a grid's columns, by column index.
QStringList columnFields(DataGrid* grid)
{
    QStringList out;
    if (!grid)
        return out;
    for (int c = 0; c < grid->Cols(); ++c)
        out << grid->Column(c).DataField();
    return out;
}

} // namespace

// The order matters: load writes into controls that build has to create first. The grid pointer is
// borrowed and may be null.
FiltersForm::FiltersForm(AppState& state, SearchHost& host, const FilterRequest& request, QWidget* parent)
    : QDialog(parent), state_(state), host_(host), target_(request.Target), grid_(request.Grid)
{
    setObjectName(QStringLiteral("FiltersForm"));
    build();
    load();
}

// Creates the controls and connects them. The lists of editions, spell types and languages stay
// empty until load, so nothing here may depend on their contents.
void FiltersForm::build()
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(SansSerifFont(true));

    // The frames are direct children of the dialog, which fitListsToEntries relies on when it
    // measures and moves them.
    auto frame = [&](const char* name, const QString& caption, double l, double t, double w, double h) {
        auto* g = named<QGroupBox>(this, QString::fromLatin1(name), caption);
        g->setFont(ArialFont(true));
        PlaceControl(g, l, t, w, h);
        return g;
    };

    // Editions.
    QGroupBox* editionFrame = frame("EditionFrame", QStringLiteral("Edition"), 120, 120, 2055, 6975);
    editionsList_ = checkList(editionFrame, QStringLiteral("EditionsList"));
    // A list reads no frame title: each is named after its frame.
    editionsList_->setAccessibleName(editionFrame->title());
    PlaceControl(editionsList_, 135, 240, 1740, 4680);
    // The position in this array is the number of the choice: it becomes the group id, the end of
    // the object name and the option given to OptFilterBy_Click. Reordering the captions would
    // change what a stored choice means.
    const char* optCaptions[6] = {"None", "Standard T2", "Classic T1", "Extended", "In Print", "All"};
    const double optPlace[6][2] = {{120, 5040}, {120, 5400}, {120, 5760}, {120, 6120}, {120, 6480}, {1080, 5040}};
    auto* optGroup = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        auto* r = named<QRadioButton>(editionFrame, QStringLiteral("OptFilterBy%1").arg(i), QString::fromLatin1(optCaptions[i]));
        r->setFont(ArialFont(true));
        PlaceControl(r, optPlace[i][0], optPlace[i][1], i == 5 ? 900 : 1800, 300);
        optGroup->addButton(r, i);
        optFilterBy_[size_t(i)] = r;
        // The clicked signal is not sent by setChecked, so ShowState can set a button without
        // changing the edition list again.
        connect(r, &QRadioButton::clicked, this, [this, i] { OptFilterBy_Click(i); });
    }

    // Spell types.
    spellTypeFrame_ = frame("SpellTypeFrame", QStringLiteral("Spell Types"), 2280, 120, 1932, 3795);
    spellType_ = checkList(spellTypeFrame_, QStringLiteral("SpellType"));
    spellType_->setAccessibleName(spellTypeFrame_->title());
    PlaceControl(spellType_, 108, 252, 1692, 2880);
    allSpellType_ = named<QPushButton>(spellTypeFrame_, QStringLiteral("AllSpellType"), QStringLiteral("None"));
    PlaceControl(allSpellType_, 120, 3240, 1692, 375);

    // Print formats.
    QGroupBox* pfFrame = frame("PFFrame", QStringLiteral("PrintFormat"), 2280, 4080, 1935, 1815);
    pfBox_[0] = named<QCheckBox>(pfFrame, QStringLiteral("PFBox0"), QStringLiteral("Foil"));
    pfBox_[1] = named<QCheckBox>(pfFrame, QStringLiteral("PFBox1"), QStringLiteral("Non-Foil"));
    PlaceControl(pfBox_[0], 240, 360, 1500, 300);
    PlaceControl(pfBox_[1], 240, 720, 1500, 300);

    // Languages.
    langFrame_ = frame("LangFrame", QStringLiteral("Languages"), 4320, 120, 1560, 1752);
    langList_ = checkList(langFrame_, QStringLiteral("LangList"));
    langList_->setAccessibleName(langFrame_->title());
    PlaceControl(langList_, 144, 216, 1224, 1092);
    allLang_ = named<QPushButton>(langFrame_, QStringLiteral("AllLang"), QStringLiteral("None"));
    PlaceControl(allLang_, 144, 1368, 1224, 252);

    // Quantities (the window's own font).
    qtyFrame_ = named<QGroupBox>(this, QStringLiteral("QtyFrame"), QStringLiteral("Quantity"));
    PlaceControl(qtyFrame_, 4320, 2040, 1560, 1875);
    const double rowTop[QuantityRowCount] = {252, 900, 1548};
    for (int k = 0; k < QuantityRowCount; ++k) {
        qtyBox_[size_t(k)] = named<QCheckBox>(qtyFrame_, QStringLiteral("QtyBox%1").arg(k),
                                              QString::fromLatin1(QuantityFieldNames[size_t(k)]));
        PlaceControl(qtyBox_[size_t(k)], 144, rowTop[k], 600, 264);
        qtyOperator_[size_t(k)] = named<QPushButton>(qtyFrame_, QStringLiteral("QtyOperator%1").arg(k), QStringLiteral(">"));
        PlaceControl(qtyOperator_[size_t(k)], 720, rowTop[k], 264, 264);
        auto* t = named<QLineEdit>(qtyFrame_, QStringLiteral("QtyText%1").arg(k));
        t->setText(QStringLiteral("0"));
        t->setAlignment(Qt::AlignCenter);
        // The limit also cuts text set by code, so a longer amount passed to ShowState would be
        // shown with two characters.
        t->setMaxLength(2);
        PlaceControl(t, 1080, rowTop[k], 264, 264);
        qtyText_[size_t(k)] = t;
        // The button's text is the operator itself; CollectState reads it from there. The
        // accessible name contains the operator and has to be renewed after each step.
        connect(qtyOperator_[size_t(k)], &QPushButton::clicked, this, [this, k] {
            qtyOperator_[size_t(k)]->setText(NextQtyOperator(qtyOperator_[size_t(k)]->text()));
            NameQuantityControls();
        });
    }
    // Button k joins rows k - 1 and k, so index 0 has no button. The tops 576 and 1224 lie between
    // the row tops 252, 900 and 1548.
    for (int k = 1; k < QuantityRowCount; ++k) {
        auto* b = named<QPushButton>(qtyFrame_, QStringLiteral("AndOrBtn%1").arg(k), QStringLiteral("or"));
        PlaceControl(b, 144, k == 1 ? 576 : 1224, 1224, 264);
        andOrBtn_[size_t(k)] = b;
        connect(b, &QPushButton::clicked, this, [this, b] {
            b->setText(NextAndOrWord(b->text()));
            NameQuantityControls();
        });
    }
    NameQuantityControls();

    // Rarities.
    QGroupBox* rarityFrame = frame("Frame3D3", QStringLiteral("Rarity"), 4320, 4080, 1575, 1815);
    const char* rarities[RarityCount] = {"Common", "Uncommon", "Rare"};
    for (int i = 0; i < RarityCount; ++i) {
        rarityBox_[size_t(i)] = named<QCheckBox>(rarityFrame, QStringLiteral("RarityBox%1").arg(i), QString::fromLatin1(rarities[i]));
        PlaceControl(rarityBox_[size_t(i)], 120, 240 + 360 * i, 1400, 300);
    }
    allRarity_ = named<QPushButton>(rarityFrame, QStringLiteral("AllRarity"), QStringLiteral("None"));
    PlaceControl(allRarity_, 360, 1320, 855, 375);

    // Sort order.
    QGroupBox* sortFrame = frame("SortFrame", QStringLiteral("Sort Order"), 6000, 120, 1650, 3810);
    sortList_ = named<QListWidget>(sortFrame, QStringLiteral("SortList"));
    sortList_->setAccessibleName(sortFrame->title());
    sortList_->setFont(ArialFont(false));
    sortList_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    sortList_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Mouse events of an item view arrive at its viewport, so a filter on the list itself would
    // miss the drag.
    sortList_->viewport()->installEventFilter(this);
    PlaceControl(sortList_, 120, 252, 1425, 3400);

    // Colours.
    QGroupBox* colorFrame = frame("Frame3D1", QStringLiteral("Color"), 6000, 4080, 1680, 3075);
    const double colorTop[FilterColorCount] = {270, 546, 822, 1098, 1350, 1620, 1905, 2175};
    for (int i = 0; i < FilterColorCount; ++i) {
        colorBox_[size_t(i)] = named<QCheckBox>(colorFrame, QStringLiteral("ColorBox%1").arg(i),
                                                QString::fromLatin1(FilterColorCaptions[size_t(i)]));
        PlaceControl(colorBox_[size_t(i)], 120, colorTop[i], 1400, 270);
    }
    allColor_ = named<QPushButton>(colorFrame, QStringLiteral("AllColor"), QStringLiteral("None"));
    PlaceControl(allColor_, 240, 2520, 1095, 375);

    // The four buttons share one handler, which tells them apart by pointer.
    for (QPushButton* b : {allColor_, allRarity_, allSpellType_, allLang_}) {
        b->setFont(ArialFont(true));
        connect(b, &QPushButton::clicked, this, [this, b] { AllButton_Click(b); });
    }
    // The "None" buttons told apart by their frames.
    allColor_->setAccessibleName(QStringLiteral("No color"));
    allRarity_->setAccessibleName(QStringLiteral("No rarity"));
    allSpellType_->setAccessibleName(QStringLiteral("No spell type"));
    allLang_->setAccessibleName(QStringLiteral("No language"));
    optFilterBy_[0]->setAccessibleName(QStringLiteral("No edition filter"));

    auto* ok = named<QPushButton>(this, QStringLiteral("OK_Button"), QStringLiteral("&OK"));
    auto* cancel = named<QPushButton>(this, QStringLiteral("Cancel_Button"), QStringLiteral("&Cancel"));
    auto* reset = named<QPushButton>(this, QStringLiteral("ResetBtn"), QStringLiteral("&Reset"));
    const double buttonTop = 6360;
    PlaceControl(ok, 2400, buttonTop, 1095, 360);
    PlaceControl(cancel, 3600, buttonTop, 1095, 360);
    PlaceControl(reset, 4800, buttonTop, 1095, 360);
    for (QPushButton* b : {ok, cancel, reset})
        b->setFont(ArialFont(true));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    // With autoDefault off, Enter pressed while Cancel or Reset has the focus still goes to OK.
    cancel->setAutoDefault(false);
    reset->setAutoDefault(false);
    // The grid's rows are chosen again under the progress box (a user
    // query's Cancel).
    connect(ok, &QPushButton::clicked, this, [this] { RunCommand(state_, [this] { OK_Button_Click(); }); });
    connect(cancel, &QPushButton::clicked, this, &FiltersForm::Cancel_Button_Click);
    connect(reset, &QPushButton::clicked, this, &FiltersForm::ResetBtn_Click);

    // A quantity row's operator and number follow its check box where the caption needs more room.
    FitCaptions(qtyFrame_);
    // Measured after FitCaptions, which can change the width of the boxes.
    for (int k = 0; k < QuantityRowCount; ++k) {
        QWidget* box = qtyBox_[size_t(k)];
        // right() is the last pixel column inside the box. With a right edge of 70 and an operator
        // at 60 the shift is 12, so the operator starts at 72 and one column stays free. Without
        // an overlap the shift is 0.
        const int shift = std::max(0, box->geometry().right() + 2 - qtyOperator_[size_t(k)]->x());
        for (QWidget* w : {static_cast<QWidget*>(qtyOperator_[size_t(k)]), static_cast<QWidget*>(qtyText_[size_t(k)])})
            w->move(w->x() + shift, w->y());
    }
    SizeWindowToDesign(this, 7830, 7350);
}

// Widens the lists to their longest entries and moves the neighbouring frames along, in pixels. It
// has to run after the lists are filled, since the sizes come from the entries. Lists and frames
// grow or keep their size; none shrinks.
void FiltersForm::fitListsToEntries()
{
    // The widest entry plus the frame on both sides, the scroll bar if there is one, and 2 spare
    // pixels: an entry of 150, a frame of 1 and a bar of 17 need 171.
    auto needWidth = [](QListWidget* l, bool scrolls) {
        return l->sizeHintForColumn(0) + 2 * l->frameWidth() + (scrolls ? l->verticalScrollBar()->sizeHint().width() : 0)
               + 2;
    };
    // Takes the first row's height for every row. An empty list counts as fitting, since its
    // product is 0.
    auto rowsFit = [](QListWidget* l) { return l->count() * l->sizeHintForRow(0) <= l->height() - 2 * l->frameWidth(); };
    auto widen = [](QWidget* w, int dw, int dh = 0) { w->resize(w->width() + dw, w->height() + dh); };
    auto shift = [](QWidget* w, int dx, int dy = 0) { w->move(w->x() + dx, w->y() + dy); };
    auto* editionFrame = findChild<QGroupBox*>(QStringLiteral("EditionFrame"));
    auto* pfFrame = findChild<QGroupBox*>(QStringLiteral("PFFrame"));
    auto* rarityFrame = findChild<QGroupBox*>(QStringLiteral("Frame3D3"));
    auto* sortFrame = findChild<QGroupBox*>(QStringLiteral("SortFrame"));
    auto* colorFrame = findChild<QGroupBox*>(QStringLiteral("Frame3D1"));
    // The names have to match those given in build; if one is not found, the layout stays as it
    // is.
    if (!editionFrame || !pfFrame || !rarityFrame || !sortFrame || !colorFrame)
        return;
    // Every edition and spell type named whole; every language in sight.
    const int dE = std::max(0, needWidth(editionsList_, !rowsFit(editionsList_)) - editionsList_->width());
    const int dS = std::max(0, needWidth(spellType_, !rowsFit(spellType_)) - spellType_->width());
    const int dL = std::max(0, needWidth(langList_, false) - langList_->width());
    // The height the language list lacks to show its rows without scrolling. The frames below it
    // move down by the same amount, and its scroll bar can then be switched off.
    const int dH = std::max(0, langList_->count() * (langList_->sizeHintForRow(0) + langList_->spacing())
                                   + 2 * langList_->frameWidth() + 4 - langList_->height());
    langList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The growth was measured before anything moves, and it adds up from left to right. With dE
    // 30, dS 10 and dL 20 the spell type frame moves by 30, the language frame by 40 and the sort
    // frame by 60.
    widen(editionsList_, dE);
    widen(editionFrame, dE);
    for (QWidget* w : {static_cast<QWidget*>(spellTypeFrame_), static_cast<QWidget*>(pfFrame)}) {
        shift(w, dE);
        widen(w, dS);
    }
    widen(spellType_, dS);
    widen(allSpellType_, dS);
    widen(langList_, dL, dH);
    shift(allLang_, 0, dH);
    widen(allLang_, dL);
    widen(langFrame_, dL, dH);
    shift(langFrame_, dE + dS);
    for (QWidget* w : {static_cast<QWidget*>(qtyFrame_), static_cast<QWidget*>(rarityFrame)}) {
        shift(w, dE + dS, dH);
        widen(w, dL);
    }
    for (QWidget* w : {static_cast<QWidget*>(sortFrame), static_cast<QWidget*>(colorFrame)})
        shift(w, dE + dS + dL);
    // The buttons under the middle columns, below the frames there.
    const int belowFrames = std::max(pfFrame->geometry().bottom(), rarityFrame->geometry().bottom()) + 2 * WindowContentMargin;
    // Direct children only, so the buttons inside the frames are left out and just OK, Cancel and
    // Reset move. They go down if needed, not up.
    for (auto* b : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        shift(b, dE, std::max(0, belowFrames - b->y()));
    QRect box;
    // A child that is a window of its own has its geometry in screen coordinates and would spoil
    // the union.
    for (auto* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow())
            box |= w->geometry();
    // The + 1 turns the last pixel inside the box into a size. The window keeps its present size
    // where that is larger.
    setFixedSize(std::max(width(), box.right() + 1 + WindowContentMargin),
                 std::max(height(), box.bottom() + 1 + WindowContentMargin));
}

// Fills the lists before ShowState, which checks existing rows, and fits the layout after that.
// The enabled states depend on the target. Centring comes last, when the size is settled.
void FiltersForm::load()
{
    const int16_t t = target_;

    // A target without a sort list gets its default now; it stays even when
    // the dialog is cancelled.
    if (t >= 1 && t < int16_t(state_.Paths.SortOrder.size()) && state_.Paths.SortOrder[size_t(t)].isEmpty()) {
        // The grid of the request goes first, then the active one. Both can be absent, and
        // columnFields then gives an empty list.
        const GridSlot* shown = grid_ ? grid_ : (host_.ActiveGrid ? &host_.ActiveGrid() : nullptr);
        DataGrid* active = shown && host_.Grid ? host_.Grid(*shown) : nullptr;
        // A slot with an empty path passes no columns to the default sort order.
        const bool hasDb = shown && !shown->Path().isEmpty();
        state_.Paths.SortOrder[size_t(t)] = DefaultSortOrder(t, hasDb ? columnFields(active) : QStringList());
    }

    QStringList langs;
    // Bounded by the count and by the size of the array, so a count that is too large cannot read
    // past the end.
    for (int i = 0; i < state_.LanguageCount && i < int(state_.LanguageDefs.size()); ++i)
        langs << state_.LanguageDefs[size_t(i)].Name;
    fillCheckList(langList_, langs);
    QStringList types;
    for (const char* e : SpellTypeEntries)
        types << QString::fromLatin1(e);
    fillCheckList(spellType_, types);
    QStringList editions;
    for (int i = 0; i < state_.EditionCount && i < int(state_.EditionDefs.size()); ++i)
        editions << state_.EditionDefs[size_t(i)].Name;
    fillCheckList(editionsList_, editions);

    ShowState(ReadBackFilter(t, state_));
    fitListsToEntries();

    // 17 rows of the list's font.
    const int rowPx = std::max(sortList_->sizeHintForRow(0), QFontMetrics(sortList_->font()).height());
    // With rows of 16 pixels and a frame of 1 this gives 17 * 16 + 4 + 2 = 278, unless the frame
    // around the list leaves less room.
    sortList_->setFixedHeight(std::min(17 * rowPx + 4 + 2 * sortList_->frameWidth(),
                                       sortList_->parentWidget()->height() - sortList_->y() - 4));

    const bool langOn = LanguageListEnabled(t);
    langFrame_->setEnabled(langOn);
    langList_->setEnabled(langOn);
    const bool typesOn = SpellTypeListEnabled(t);
    spellTypeFrame_->setEnabled(typesOn);
    spellType_->setEnabled(typesOn);

    // For the trade list the first row's box is locked, while the other two can still be ticked.
    // Operators, amounts and joining words stay fixed.
    if (t == TradeList) {
        qtyFrame_->setEnabled(true);
        for (int k = 0; k < QuantityRowCount; ++k) {
            qtyBox_[size_t(k)]->setEnabled(k != 0);
            qtyOperator_[size_t(k)]->setEnabled(false);
            qtyText_[size_t(k)]->setEnabled(false);
        }
        andOrBtn_[1]->setEnabled(false);
        andOrBtn_[2]->setEnabled(false);
    } else {
        // Disabling the frame disables the controls inside it, so they need no calls of their own.
        qtyFrame_->setEnabled(t == FilterInventory);
    }
    setWindowTitle(FilterDialogCaption(t));
    // Centred once it has its size; on a screen lower than the window, its
    // controls scroll.
    ScrollWhenLargerThanScreen(this, {findChild<QPushButton*>(QStringLiteral("OK_Button")),
                                      findChild<QPushButton*>(QStringLiteral("Cancel_Button")),
                                      findChild<QPushButton*>(QStringLiteral("ResetBtn"))});
    CenterForm(this);
}

// Target and grid are replaced together, because OK stores the filter under the one and selects
// records in the other.
void FiltersForm::Retarget(int16_t target, GridSlot* grid)
{
    target_ = target;
    grid_ = grid;
}

// Reads the controls without changing them, so handlers can alter the result freely and show it or
// drop it.
FilterDialogState FiltersForm::CollectState() const
{
    FilterDialogState s;
    for (int i = 0; i < sortList_->count(); ++i)
        s.SortList << sortList_->item(i)->text();
    s.EditionsList = checksOf(editionsList_);
    // The remembered choice stands if no radio button is checked; a checked button overrides it.
    // This keeps a value outside 0 to 5, which no button can show.
    s.EditionQuickChoice = quickChoice_;
    for (int i = 0; i < 6; ++i)
        if (optFilterBy_[size_t(i)]->isChecked())
            s.EditionQuickChoice = int16_t(i);
    for (int i = 0; i < FilterColorCount; ++i)
        s.ColorBox[size_t(i)] = colorBox_[size_t(i)]->isChecked();
    for (int k = 0; k < QuantityRowCount; ++k) {
        s.Quantity[size_t(k)].Checked = qtyBox_[size_t(k)]->isChecked();
        s.Quantity[size_t(k)].Operator = qtyOperator_[size_t(k)]->text();
        s.Quantity[size_t(k)].Text = qtyText_[size_t(k)]->text();
    }
    s.AndOrBtn[1] = andOrBtn_[1]->text();
    s.AndOrBtn[2] = andOrBtn_[2]->text();
    const std::vector<bool> types = checksOf(spellType_);
    // The loop stops at the shorter of the fixed array and the list's rows.
    for (int i = 0; i < SpellTypeCount && i < int(types.size()); ++i)
        s.SpellType[size_t(i)] = types[size_t(i)];
    for (int i = 0; i < RarityCount; ++i)
        s.RarityBox[size_t(i)] = rarityBox_[size_t(i)]->isChecked();
    for (int i = 0; i < PrintFormatCount; ++i)
        s.PFBox[size_t(i)] = pfBox_[size_t(i)]->isChecked();
    s.LangList = checksOf(langList_);
    return s;
}

// The counterpart of CollectState. Setting checks and texts from code sends no clicked signal, so
// none of the click handlers runs while the controls are being filled.
void FiltersForm::ShowState(const FilterDialogState& s)
{
    sortList_->clear();
    sortList_->addItems(s.SortList);
    setChecks(editionsList_, s.EditionsList);
    quickChoice_ = s.EditionQuickChoice;
    // The number is used as an index, so it is tested first. A value outside the range leaves the
    // radio buttons alone and lives on in quickChoice_.
    if (s.EditionQuickChoice >= 0 && s.EditionQuickChoice < 6)
        optFilterBy_[size_t(s.EditionQuickChoice)]->setChecked(true);
    for (int i = 0; i < FilterColorCount; ++i)
        colorBox_[size_t(i)]->setChecked(s.ColorBox[size_t(i)]);
    for (int k = 0; k < QuantityRowCount; ++k) {
        qtyBox_[size_t(k)]->setChecked(s.Quantity[size_t(k)].Checked);
        qtyOperator_[size_t(k)]->setText(s.Quantity[size_t(k)].Operator);
        qtyText_[size_t(k)]->setText(s.Quantity[size_t(k)].Text);
    }
    andOrBtn_[1]->setText(s.AndOrBtn[1]);
    andOrBtn_[2]->setText(s.AndOrBtn[2]);
    // The names quote the operators and joining words just set.
    NameQuantityControls();
    setChecks(spellType_, std::vector<bool>(s.SpellType.begin(), s.SpellType.end()));
    for (int i = 0; i < RarityCount; ++i)
        rarityBox_[size_t(i)]->setChecked(s.RarityBox[size_t(i)]);
    for (int i = 0; i < PrintFormatCount; ++i)
        pfBox_[size_t(i)]->setChecked(s.PFBox[size_t(i)]);
    setChecks(langList_, s.LangList);
}

// The filter is stored before the records are selected, because SelectRecords is given the
// application state and not the dialog's contents. Without a grid, storing is the whole job.
void FiltersForm::OK_Button_Click()
{
    {
        // The inner block ends the life of this object before accept closes the dialog.
        BusyCursor busy;
        StoreFilter(state_, target_, CollectState());
        if (grid_) {
            GridSlot& slot = *grid_;
            slot.KeepLayout();
            UiCommandQuestions questions(state_);
            SelectRecords(state_, slot, QString(), questions);
            if (IsOn(state_.Settings.UpdateCardCount))
                CountCards(state_, slot, QString());
        }
    }
    accept();
}

// Stores nothing from the controls. reject ends in done, so the grid still gets the focus back.
void FiltersForm::Cancel_Button_Click()
{
    reject();
}

// Reached from accept and reject alike, and so from the title bar's close button too.
void FiltersForm::done(int result)
{
    // The base call comes first, so the dialog is hidden before the focus moves. Deletion on close
    // is deferred to the event loop, which is why the members can still be used below.
    QDialog::done(result);
    // The grid mode gives the focus back to its grid.
    if (grid_ && host_.Grid) {
        if (DataGrid* grid = host_.Grid(*grid_))
            grid->SetGridFocus();
    }
}

// Works on a collected copy and shows the result; nothing is stored until OK.
void FiltersForm::ResetBtn_Click()
{
    FilterDialogState s = CollectState();
    ResetFilterDialog(s, target_, state_);
    ShowState(s);
    // The captions return to their first state, in which the next click clears the boxes.
    for (QPushButton* b : {allColor_, allRarity_, allSpellType_, allLang_})
        b->setText(QStringLiteral("None"));
}

// Has to be called after every change of an operator or joining word, or the accessible names
// would tell the old one.
void FiltersForm::NameQuantityControls()
{
    // Each row's controls named after its field, telling what they hold
    // ("Buy >", "Buy amount"); the words between rows after the rows they
    // join ("Qty or Buy").
    for (int k = 0; k < QuantityRowCount; ++k) {
        const QString field = QString::fromLatin1(QuantityFieldNames[size_t(k)]);
        qtyOperator_[size_t(k)]->setAccessibleName(field + QLatin1Char(' ') + qtyOperator_[size_t(k)]->text());
        qtyText_[size_t(k)]->setAccessibleName(field + QStringLiteral(" amount"));
        if (k > 0 && andOrBtn_[size_t(k)])
            andOrBtn_[size_t(k)]->setAccessibleName(QString::fromLatin1(QuantityFieldNames[size_t(k - 1)]) + QLatin1Char(' ')
                                                     + andOrBtn_[size_t(k)]->text() + QLatin1Char(' ') + field);
    }
}

// Works out the edition checks from the whole dialog state, but takes back only the edition list
// and the choice. Changes to other parts of the copy would not reach the controls.
void FiltersForm::OptFilterBy_Click(int option)
{
    FilterDialogState s = CollectState();
    ApplyQuickEditionChoice(s, int16_t(option), state_);
    setChecks(editionsList_, s.EditionsList);
    quickChoice_ = int16_t(option);
    optFilterBy_[size_t(option)]->setChecked(true);
}

// The caption tells what the next click does. On "All" the boxes are checked and the caption turns
// to "None"; on "None" they are cleared and it turns to "All". Ticking single boxes does not
// change it.
void FiltersForm::AllButton_Click(QPushButton* button)
{
    const bool all = button->text() == QLatin1String("All");
    button->setText(all ? QStringLiteral("None") : QStringLiteral("All"));
    auto setList = [all](QListWidget* list) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(all ? Qt::Checked : Qt::Unchecked);
        if (list->count() > 0)
            list->scrollToItem(list->item(0));
    };
    if (button == allColor_) {
        for (QCheckBox* b : colorBox_)
            b->setChecked(all);
    } else if (button == allRarity_) {
        for (QCheckBox* b : rarityBox_)
            b->setChecked(all);
    } else if (button == allSpellType_) {
        setList(spellType_);
    } else if (button == allLang_) {
        setList(langList_);
    }
}

// Gives twips because SortList_DragOver receives the pointer position in twips. At 96 dpi a pixel
// is 15 twips, so a row of 16 pixels gives 240. The result is at least 1, since it is used as a
// divisor.
int FiltersForm::rowHeightTwips() const
{
    // The list's own row height, so that the row under the pointer is the
    // row the entry moves to.
    const int rowPx = std::max(1, sortList_->count() > 0 ? sortList_->sizeHintForRow(0)
                                                         : QFontMetrics(sortList_->font()).height());
    return std::max(1, int(std::lround(vb::PixelsToTwips(rowPx, logicalDpiY()))));
}

// The pressed row is already the current one when the first move arrives. With no current row
// dragIndex_ is -1, and SortList_DragOver then moves nothing. The row height is measured once and
// kept for the whole drag.
void FiltersForm::SortList_BeginDrag()
{
    dragging_ = true;
    dragIndex_ = sortList_->currentRow();
    dragRowHeight_ = rowHeightTwips();
}

// Moves the dragged entry while the pointer travels, so the list shows the new order before the
// button is released. Called for each mouse move, with y measured from the top of the viewport.
void FiltersForm::SortList_DragOver(double yTwips)
{
    const int count = sortList_->count();
    QScrollBar* bar = sortList_->verticalScrollBar();
    const double heightTwips = vb::PixelsToTwips(sortList_->viewport()->height(), logicalDpiY());
    // Within 100 twips of the top or bottom edge the list scrolls by one step per mouse move. The
    // bar counts rows, as the list scrolls per item.
    if (yTwips <= 100 && bar->value() > 0)
        bar->setValue(bar->value() - 1);
    if (yTwips > heightTwips - 100 && sortList_->currentRow() + 1 < count)
        bar->setValue(bar->value() + 1);
    const int top = bar->value();
    // With row 3 on top, y at 500 and rows of 240, the whole division gives 2 and the target is
    // row 5.
    const int target = top + int(std::lround(yTwips)) / std::max(1, dragRowHeight_);
    // Returning here also protects item() and takeItem() below from an index outside the list.
    if (target < 0 || target >= count || target == dragIndex_ || dragIndex_ < 0 || dragIndex_ >= count)
        return;
    // A blank entry keeps its place.
    if (sortList_->item(dragIndex_)->text().isEmpty())
        return;
    // takeItem hands the item over to this code, and insertItem gives it back to the list, so no
    // return may come between them. The target counts rows after the removal: in A, B, C, moving A
    // to row 2 gives B, C, A.
    QListWidgetItem* item = sortList_->takeItem(dragIndex_);
    sortList_->insertItem(target, item);
    sortList_->setCurrentRow(target);
    // The index follows the entry, so the next mouse move continues with the same one.
    dragIndex_ = target;
}

bool FiltersForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sortList_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            auto* me = static_cast<QMouseEvent*>(event);
            // Holds for the left button alone; with a second button down the list handles the move
            // itself.
            if (me->buttons() == Qt::LeftButton) {
                if (!dragging_)
                    SortList_BeginDrag();
                SortList_DragOver(vb::PixelsToTwips(me->position().y(), logicalDpiY()));
                // Consuming the move keeps the list from changing its selection by its own drag
                // handling.
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            SortList_EndDrag();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Null when no dialog is open. The registry holds a QPointer, which clears itself once the dialog
// is deleted.
FiltersForm* FiltersForm::OpenInstance(const AppState& state)
{
    return OpenWindow<FiltersForm>(state).data();
}

// Opens the modeless dialog, or reuses the open one and points it at this grid. The grid's address
// is kept, so the slot has to outlive the dialog or be replaced through Retarget.
FiltersForm* FiltersForm::ShowForGrid(AppState& state, SearchHost& host, GridSlot& grid)
{
    if (host.ActivateGrid)
        host.ActivateGrid(grid);
    const FilterRequest request{int16_t(KindNumber(grid.Kind())), &grid};
    // Has to be a reference: the assignment further down records the new dialog in the registry
    // through it.
    QPointer<FiltersForm>& open = OpenWindow<FiltersForm>(state);
    if (open) {
        open->Retarget(request.Target, request.Grid);
        open->show();
        open->raise();
        open->activateWindow();
        return open.data();
    }
    auto* f = new FiltersForm(state, host, request, host.Window);
    // Without this a closed dialog would stay alive under its parent, and the pointer in the
    // registry would not clear.
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->setModal(false);
    open = f;
    f->show();
    return f;
}

// Runs the dialog modally on the stack, so it is neither registered nor set to delete itself. With
// no grid, OK just stores the filter and done leaves the focus alone. The result is true for OK
// and false for Cancel or closing.
bool FiltersForm::RunTradeList(AppState& state, SearchHost& host, QWidget* parent)
{
    FiltersForm f(state, host, FilterRequest{TradeList, nullptr}, parent);
    return f.exec() == QDialog::Accepted;
}
