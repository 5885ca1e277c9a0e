/*
 * Builds the eight-page Options dialog and ties its controls to a SetupModel, which holds the
 * working copies. An edit travels from the control's signal into the model; where the model
 * corrects or derives a value, the handler writes the model's text back into the control. The
 * model has to exist before the pages are built, because they read their first values from it. OK
 * has the model check all pages, then apply them to the program's state with callbacks for the
 * affected windows, while Cancel simply drops the model with the dialog. The flag filling_ is
 * shared by the width grid and the editions list, so that their handlers ignore signals caused by
 * the dialog's own refills.
 */
#include "options/ui/setup.h"

#include "db/file_requests.h"
#include "db/master_list.h"
#include "analysis/ui/mana_curve_form.h"
#include "app/ui/field_label.h"
#include "app/ui/ui_command_questions.h"
#include "app/app_state.h"
#include "app/file_choosers.h"
#include "app/services.h"
#include "app/settings_keys.h"
#include "app/ui/button_box.h"
#include "app/ui/place_form.h"
#include "app/ui/ui_command_questions.h"
#include "app/ui/window_metrics.h"
#include "cardview/ui/view_card_form.h"
#include "db/card_database.h"
#include "db/grid_slot.h"
#include "mainwin/ui/fields_form.h"
#include "mainwin/ui/grid_pane.h"
#include "mainwin/ui/main_window.h"
#include "platform/text/caught.h"
#include "platform/text/vb_color.h"
#include "platform/ui/ui_services.h"
#include "search/ui/filters_form.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QStyle>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Design size in twips, 1440 to the inch. At 96 dpi one pixel is 15 twips, so this is 518 by 364
// pixels.
constexpr int WidthTwips = 7770;
constexpr int HeightTwips = 5460;

// The colour is set twice on purpose: styles that draw buttons natively may ignore the palette,
// and there the style sheet provides the background. QColor::name() yields the "#rrggbb" form that
// the style sheet needs.
void PaintButton(QPushButton* b, int32_t rgb)
{
    QPalette p = b->palette();
    p.setColor(QPalette::Button, vb::ToQColor(rgb));
    b->setPalette(p);
    b->setAutoFillBackground(true);
    b->setStyleSheet(QStringLiteral("background-color: %1;").arg(vb::ToQColor(rgb).name()));
}

QLabel* Title(const QString& text)
{
    auto* l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A maxLength of 0 keeps Qt's own limit, which suits file paths. A positive limit also cuts text
// set by the program, not just typing, so give one only where stored values fit.
QLineEdit* Box(const QString& name, int maxLength = 0)
{
    auto* e = new QLineEdit;
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// Two font sizes the font dialogs may offer.
constexpr double MinFontSize = 4;
// The limits are enforced by clamping the answer once the font dialog has closed: a chosen size of
// 20 reaches the model as 16, and 3 as 4.
constexpr double MaxFontSize = 16;

} // namespace

// The model loads from the program's state in the initialiser list, before build() runs. The size
// is worked out after build(), since sizeHint() depends on the finished layout and tabs_ must
// exist.
Setup::Setup(AppState& state, Main* main, int page, QWidget* owner)
    : QDialog(owner), state_(state), main_(main), model_(state)
{
    setObjectName(QStringLiteral("Setup"));
    setWindowTitle(QStringLiteral("Setup Options"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    build();
    // A page number outside the tabs, such as -1 or 8, opens the Play Test page instead.
    tabs_->setCurrentIndex(page >= 0 && page < tabs_->count() ? page : PlayTestPage);
    // Laid out, so the layout's own size is the least; the design size
    // otherwise. On a screen lower than that, the pages scroll.
    setFixedSize(ScrollPartWhenLargerThanScreen(this, tabs_,
                                                DesignClientSize(this, WidthTwips, HeightTwips).expandedTo(sizeHint())));
    CenterForm(this);
}

void Setup::build()
{
    auto* top = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("VSIndexTab1"));
    // All eight tabs in sight: the dialog is as wide as its tab row.
    tabs_->setUsesScrollButtons(false);
    tabs_->setElideMode(Qt::ElideNone);
    // Captions and pages run in the order of SetupPage. The constructor's page argument and the
    // page of a validation problem are used directly as tab indexes, so a new or moved page has to
    // change the enum and both arrays together.
    const QString captions[8] = {"&General", "&Print", "&Database", "&Statistics", "Print &Format",
                                 "Play &Test", "&Editions", "G&rids"};
    QWidget* pages[8] = {buildGeneral(), buildPrint(), buildDatabase(), buildStatistics(), buildPrintFormat(),
                         buildPlayTest(), buildEditions(), buildGrids()};
    for (int i = 0; i < 8; ++i)
        tabs_->addTab(pages[i], captions[i]);
    top->addWidget(tabs_);

    auto* buttons = new ButtonBox(this);
    auto* ok = buttons->add(QStringLiteral("OK_Button"), QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    // Enter in a text box presses OK. The line edit emits editingFinished first, so a box that
    // corrects its value on leaving has done so before the check starts.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto* cancel = buttons->add(QStringLiteral("Cancel_Button"), QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would
    // then take Enter away from OK. The other buttons of the pages switch it off for the same
    // reason.
    cancel->setAutoDefault(false);
    // The grids open again under the progress box (a user query's Cancel).
    connect(ok, &QPushButton::clicked, this, [this] { RunCommand(state_, [this] { OK_Button_Click(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel_Button_Click(); });
    top->addWidget(buttons);
}

// Creates the box for one row of the check table, in the state the model holds. The control name
// is both the object name and the key by which the model finds the setting, so the two must stay
// the same text.
QCheckBox* Setup::addCheck(QWidget* page, const SetupCheck& c)
{
    auto* box = new QCheckBox(QString::fromLatin1(c.Caption), page);
    box->setObjectName(QString::fromLatin1(c.Control));
    box->setChecked(model_.Checked(box->objectName()));
    const QString name = box->objectName();
    const bool grids = c.Page == GridsPage;
    // clicked comes from the user alone, not from setChecked(), so showing a state never counts as
    // an edit. Boxes of the Grids page go through GridSwitch_Click, because the model also has to
    // note that the grid settings were touched.
    connect(box, &QCheckBox::clicked, this, [this, name, grids](bool on) {
        if (grids)
            model_.GridSwitch_Click(name, on);
        else
            model_.SetChecked(name, on);
    });
    checks_[name] = box;
    return box;
}

// The check boxes fill two columns in table order, and the group boxes follow below them. Adding a
// General row to the check table is enough to make it appear here.
QWidget* Setup::buildGeneral()
{
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->addWidget(Title(QStringLiteral("General Options")), 0, 0, 1, 2);
    int row = 1;
    int col = 0;
    for (const SetupCheck& c : SetupChecks()) {
        if (c.Page != GeneralPage)
            continue;
        l->addWidget(addCheck(page, c), row, col);
        if (++col == 2) {
            col = 0;
            ++row;
        }
    }
    // Steps past a half-filled row. With five boxes the loop ends at row 3, column 1, and the
    // groups go to row 4; with four it ends at row 3, column 0, and row 3 just stays empty.
    ++row;
    auto* conv = new QGroupBox(QStringLiteral("Conversion Factor"));
    auto* cl = new QHBoxLayout(conv);
    auto* scaleLabel = new QLabel(QStringLiteral("Scale card Values by: "));
    cl->addWidget(scaleLabel);
    priceConv_ = Box(QStringLiteral("PriceConvBox"), 5);
    TieLabel(scaleLabel, priceConv_);
    priceConv_->setText(model_.PriceConvBox);
    // textEdited reports typing but not setText(), so writing the corrected factor back below
    // doesn't come round to the model again.
    connect(priceConv_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.PriceConvBox = t; });
    // Fires on Enter and on leaving the box. The model corrects its own copy, and the box then
    // shows the result, so both hold the same factor.
    connect(priceConv_, &QLineEdit::editingFinished, this, [this] {
        model_.PriceConvBox_LostFocus();
        priceConv_->setText(model_.PriceConvBox);
    });
    cl->addWidget(priceConv_);
    l->addWidget(conv, row, 0);

    auto* lang = new QGroupBox(QStringLiteral("Language for Copying Cards"));
    auto* ll = new QHBoxLayout(lang);
    auto* langLabel = new QLabel(QStringLiteral("Default Lang: "));
    ll->addWidget(langLabel);
    langCombo_ = new QComboBox;
    TieLabel(langLabel, langCombo_);
    langCombo_->setObjectName(QStringLiteral("LangCombo"));
    langCombo_->setEditable(true);
    langCombo_->addItems(model_.Languages);
    // Has to follow addItems(): filling an empty combo selects its first entry. As the combo is
    // editable, a stored language that is missing from the list is still shown as text.
    langCombo_->setCurrentText(model_.LangCombo);
    // Connected after the filling, so that the first entry's brief selection can't overwrite the
    // model's language.
    connect(langCombo_, &QComboBox::currentTextChanged, this, [this](const QString& t) { model_.LangCombo = t; });
    ll->addWidget(langCombo_);
    l->addWidget(lang, row, 1);

    ++row;
    auto* pics = new QHBoxLayout;
    auto* picsLabel = new QLabel(QStringLiteral("Path to Picture Files:  "));
    pics->addWidget(picsLabel);
    // Stored paths are shown whole: a limit on typing would cut a longer stored one.
    picturePath_ = Box(QStringLiteral("PicturePath"));
    TieLabel(picsLabel, picturePath_);
    picturePath_->setText(model_.PicturePath);
    // textChanged rather than textEdited, because the Browse button fills the box with setText()
    // and the model has to hear of that as well.
    connect(picturePath_, &QLineEdit::textChanged, this, [this](const QString& t) { model_.PicturePath = t; });
    pics->addWidget(picturePath_);
    auto* browse = new QPushButton(QStringLiteral("..."));
    browse->setObjectName(QStringLiteral("PicturePath_Browse"));
    browse->setToolTip(QStringLiteral("Browse"));
    browse->setAccessibleName(QStringLiteral("Browse for the picture folder"));
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this] { PicturePath_Browse_Click(); });
    pics->addWidget(browse);
    l->addLayout(pics, row, 0, 1, 2);
    // The row below the last one takes the spare height, which keeps the controls together at the
    // top.
    l->setRowStretch(row + 1, 1);
    return page;
}

// Splits the Print checks between two groups, with the trade list's sort button under the card
// lists and the choice of edition symbols or text under the proxies.
QWidget* Setup::buildPrint()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->addWidget(Title(QStringLiteral("Print Options")));
    auto* frames = new QHBoxLayout;
    auto* lists = new QGroupBox(QStringLiteral("Card Lists"));
    auto* proxies = new QGroupBox(QStringLiteral("Proxies"));
    auto* ll = new QVBoxLayout(lists);
    auto* pl = new QVBoxLayout(proxies);
    for (const SetupCheck& c : SetupChecks()) {
        if (c.Page != PrintPage)
            continue;
        // The group is chosen by the settings key, not by the caption or control name: a key
        // starting with "Settings.Proxy" goes to Proxies, any other Print key to Card Lists.
        const bool proxy = QString::fromLatin1(c.Key).startsWith(QLatin1String("Settings.Proxy"));
        (proxy ? pl : ll)->addWidget(addCheck(page, c));
    }
    optEdition_[0] = new QRadioButton(QStringLiteral("Edition Symbols"));
    optEdition_[0]->setObjectName(QStringLiteral("optedition0"));
    optEdition_[1] = new QRadioButton(QStringLiteral("Edition Text"));
    optEdition_[1]->setObjectName(QStringLiteral("optedition1"));
    optEdition_[model_.EditionSymbols ? 0 : 1]->setChecked(true);
    // One connection covers both buttons. They share a parent and so exclude each other, which
    // means that choosing Edition Text toggles the first button off and stores false.
    connect(optEdition_[0], &QRadioButton::toggled, this, [this](bool on) { model_.EditionSymbols = on; });
    pl->addWidget(optEdition_[0]);
    pl->addWidget(optEdition_[1]);
    auto* sort = new QPushButton(QStringLiteral("Print Trade List Sort Order"));
    sort->setObjectName(QStringLiteral("TradeListSortBtn"));
    sort->setAutoDefault(false);
    connect(sort, &QPushButton::clicked, this, [this] { TradeListSortBtn_Click(); });
    ll->addWidget(sort);
    frames->addWidget(lists);
    frames->addWidget(proxies);
    l->addLayout(frames);
    l->addStretch();
    return page;
}

QWidget* Setup::buildDatabase()
{
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->addWidget(Title(QStringLiteral("Database Filenames")), 0, 0, 1, 2);
    // Entry 0 is a filler, so that labels, boxes and model paths share the indexes 1 to 4.
    const char* labels[5] = {"", "Top Grid Database", "Bottom Grid Database", "Master Database", "Default Inventory"};
    for (int i = 1; i <= 4; ++i) {
        auto* label = new QLabel(QString::fromLatin1(labels[i]));
        // Each database takes two grid rows, the label in 2i-1 and the box with its button in 2i.
        // The fourth one uses rows 7 and 8, so row 9 is free to take the spare height.
        l->addWidget(label, 2 * i - 1, 0, 1, 2);
        dbName_[size_t(i)] = Box(QStringLiteral("SetupDBName%1").arg(i));
        TieLabel(label, dbName_[size_t(i)]);
        dbName_[size_t(i)]->setText(model_.SetupDBName[size_t(i)]);
        // Listens to textChanged so that a path put in by Browse_Click reaches the model the same
        // way as a typed one.
        connect(dbName_[size_t(i)], &QLineEdit::textChanged, this,
                [this, i](const QString& t) { model_.SetupDBName[size_t(i)] = t; });
        l->addWidget(dbName_[size_t(i)], 2 * i, 0);
        auto* b = new QPushButton(QStringLiteral("..."));
        b->setObjectName(QStringLiteral("Browse%1").arg(i));
        b->setToolTip(QStringLiteral("Browse"));
        b->setAccessibleName(QStringLiteral("Browse for the ") + QString::fromLatin1(labels[i]));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { Browse_Click(i); });
        l->addWidget(b, 2 * i, 1);
    }
    l->setRowStretch(9, 1);
    return page;
}

// Shows the casting-cost limits and mana percentages as text. Parsing and correcting them is the
// model's work; the handlers here pass the text on and show what comes back.
QWidget* Setup::buildStatistics()
{
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->addWidget(Title(QStringLiteral("Mana Advice Setup")), 0, 0, 1, 4);
    l->addWidget(new QLabel(QStringLiteral("Avg. Casting Cost")), 1, 0, 1, 3);
    l->addWidget(new QLabel(QStringLiteral("Mana %")), 1, 3);
    for (int i = 0; i < 4; ++i) {
        castingCost_[size_t(i)] = Box(QStringLiteral("CastingCost%1").arg(i));
        castingCost_[size_t(i)]->setText(model_.CastingCost[size_t(i)]);
        connect(castingCost_[size_t(i)], &QLineEdit::textEdited, this, [this, i](const QString& t) {
            model_.CastingCost_Change(i, t);
            // i ^ 1 flips the lowest bit and so names the partner box: 0 and 1 belong together, as
            // do 2 and 3. Typing in box 2 therefore refreshes box 3. setText() emits no
            // textEdited, so the two boxes don't answer each other endlessly.
            castingCost_[size_t(i ^ 1)]->setText(model_.CastingCost[size_t(i ^ 1)]);
        });
        connect(castingCost_[size_t(i)], &QLineEdit::editingFinished, this, [this, i] {
            model_.CastingCost_LostFocus(i);
            // Correcting one limit can move others, since the second limit is kept above the
            // first; hence all four boxes are compared with the model. Boxes that already agree
            // are left alone, which keeps their cursor and undo history.
            for (int j = 0; j < 4; ++j) {
                if (castingCost_[size_t(j)]->text() != model_.CastingCost[size_t(j)])
                    castingCost_[size_t(j)]->setText(model_.CastingCost[size_t(j)]);
            }
        });
    }
    for (int i = 0; i < 3; ++i) {
        mana_[size_t(i)] = Box(QStringLiteral("Mana%1").arg(i));
        mana_[size_t(i)]->setText(model_.Mana[size_t(i)]);
        connect(mana_[size_t(i)], &QLineEdit::textEdited, this,
                [this, i](const QString& t) { model_.Mana[size_t(i)] = t; });
        // The percentage is corrected in the model on leaving the box and then shown again, so a
        // refused entry is replaced in front of the user.
        connect(mana_[size_t(i)], &QLineEdit::editingFinished, this, [this, i] {
            model_.Mana_LostFocus(i);
            mana_[size_t(i)]->setText(model_.Mana[size_t(i)]);
        });
    }
    // What each box is for: the rows of the table of casting costs and the
    // mana percentage advised for them.
    castingCost_[0]->setAccessibleName(QStringLiteral("Avg. Casting Cost from 0 to"));
    castingCost_[1]->setAccessibleName(QStringLiteral("Avg. Casting Cost, second row, from"));
    castingCost_[2]->setAccessibleName(QStringLiteral("Avg. Casting Cost, second row, to"));
    castingCost_[3]->setAccessibleName(QStringLiteral("Avg. Casting Cost above"));
    for (int i = 0; i < 3; ++i)
        mana_[size_t(i)]->setAccessibleName(QStringLiteral("Mana % for row %1").arg(i + 1));
    // Row 1: 0 to CastingCost(0); row 2: CastingCost(1) to CastingCost(2); row 3: above CastingCost(3).
    l->addWidget(new QLabel(QStringLiteral("0  to")), 2, 0);
    l->addWidget(castingCost_[0], 2, 2);
    l->addWidget(mana_[0], 2, 3);
    l->addWidget(castingCost_[1], 3, 0);
    l->addWidget(new QLabel(QStringLiteral("to")), 3, 1);
    l->addWidget(castingCost_[2], 3, 2);
    l->addWidget(mana_[1], 3, 3);
    l->addWidget(new QLabel(QStringLiteral("above")), 4, 0);
    l->addWidget(castingCost_[3], 4, 2);
    l->addWidget(mana_[2], 4, 3);
    l->setRowStretch(5, 1);
    return page;
}

// Everything on this page works on the kind of database chosen in the combo. Until one is chosen
// PFKind is 0, and the handlers that need a kind turn the user away.
QWidget* Setup::buildPrintFormat()
{
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->addWidget(Title(QStringLiteral("Custom Print Format Setup")), 0, 0, 1, 3);
    auto* kind = new QHBoxLayout;
    auto* kindLabel = new QLabel(QStringLiteral("Select Database Type "));
    kind->addWidget(kindLabel);
    pfCombo_ = new QComboBox;
    TieLabel(kindLabel, pfCombo_);
    pfCombo_->setObjectName(QStringLiteral("PFCombo"));
    pfCombo_->addItems({QStringLiteral("Deck"), QStringLiteral("Inventory"), QStringLiteral("Master"),
                        QStringLiteral("Language")});
    // Takes back the first entry that addItems() selected, so the page opens with no kind chosen.
    // It comes before the connect because the handler uses widthGrid_, which is created further
    // down.
    pfCombo_->setCurrentIndex(-1);
    // Kinds count from 1 while combo entries count from 0: Deck is kind 1 and Language kind 4. An
    // index of -1 becomes 0, "none chosen", which FillFieldWidthGrid ignores.
    connect(pfCombo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        model_.PFKind = index + 1;
        FillFieldWidthGrid(model_.PFKind);
        widthGrid_->setFocus();
    });
    kind->addWidget(pfCombo_);
    l->addLayout(kind, 1, 0, 1, 3);

    auto* widths = new QGroupBox(QStringLiteral("Field Widths"));
    auto* wl = new QVBoxLayout(widths);
    widthGrid_ = new QTableWidget(0, 3);
    widthGrid_->setObjectName(QStringLiteral("WidthGrid"));
    widthGrid_->setAccessibleName(QStringLiteral("Field Widths"));
    widthGrid_->setHorizontalHeaderLabels(
        {QStringLiteral("Field"), QStringLiteral("ASCII Width"), QStringLiteral("Printer Width")});
    widthGrid_->verticalHeader()->setVisible(false);
    // Each column as wide as its heading and its longest field name or width.
    widthGrid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // cellChanged is also emitted when the program sets an item, so widthEdited relies on filling_
    // to tell a refill from an edit.
    connect(widthGrid_, &QTableWidget::cellChanged, this, [this](int row, int column) { widthEdited(row, column); });
    wl->addWidget(widthGrid_);
    l->addWidget(widths, 2, 0, 4, 1);

    printFont_ = new QPushButton(model_.PrintFontCaption(0));
    printFont_->setObjectName(QStringLiteral("PrintFontButton"));
    printFont_->setAutoDefault(false);
    connect(printFont_, &QPushButton::clicked, this, [this] { PrintFontButton_Click(); });
    l->addWidget(printFont_, 2, 1);

    auto* cols = new QGroupBox(QStringLiteral("Columns"));
    auto* cl = new QGridLayout(cols);
    auto* colsLabel = new QLabel(QStringLiteral("Number of Cols: "));
    cl->addWidget(colsLabel, 0, 0);
    numColumns_ = Box(QStringLiteral("NumColumns"), 3);
    TieLabel(colsLabel, numColumns_);
    // Without a kind there is nowhere to store the number, so the user gets a beep. Otherwise the
    // model stores the corrected number and returns the text to show.
    connect(numColumns_, &QLineEdit::editingFinished, this, [this] {
        if (model_.PFKind == 0) {
            SoundBeep(state_, msgstyle::Question);
            return;
        }
        numColumns_->setText(model_.NumColumns_LostFocus(numColumns_->text()));
    });
    cl->addWidget(numColumns_, 0, 1);
    auto* arrange = new QPushButton(QStringLiteral("&Arrange Fields"));
    arrange->setObjectName(QStringLiteral("ArrangeBtn"));
    arrange->setAutoDefault(false);
    connect(arrange, &QPushButton::clicked, this, [this] { ArrangeBtn_Click(); });
    cl->addWidget(arrange, 1, 0, 1, 2);
    l->addWidget(cols, 3, 1);

    auto* orient = new QGroupBox(QStringLiteral("Orientation"));
    auto* ol = new QVBoxLayout(orient);
    orientation_[0] = new QRadioButton(QStringLiteral("Portrait"));
    orientation_[0]->setObjectName(QStringLiteral("Orientation0"));
    orientation_[1] = new QRadioButton(QStringLiteral("Landscape"));
    orientation_[1]->setObjectName(QStringLiteral("Orientation1"));
    for (int i = 0; i < 2; ++i) {
        ol->addWidget(orientation_[size_t(i)]);
        // clicked, unlike toggled, stays silent on setChecked(). FillFieldWidthGrid can therefore
        // show another kind's orientation without writing it back.
        connect(orientation_[size_t(i)], &QRadioButton::clicked, this, [this, i] {
            if (model_.PFKind == 0) {
                SoundBeep(state_, msgstyle::Question);
                return;
            }
            model_.SetOrientation(model_.PFKind, i == 1);
        });
    }
    l->addWidget(orient, 4, 1);

    auto* check = new QPushButton(QStringLiteral("&Check Widths"));
    check->setObjectName(QStringLiteral("CheckWidths"));
    check->setAutoDefault(false);
    connect(check, &QPushButton::clicked, this, [this] { CheckWidths_Click(); });
    auto* restore = new QPushButton(QStringLiteral("&Restore Defaults"));
    restore->setObjectName(QStringLiteral("RestoreDefaults"));
    restore->setAutoDefault(false);
    connect(restore, &QPushButton::clicked, this, [this] { RestoreDefaults_Click(); });
    l->addWidget(check, 5, 1);
    l->addWidget(restore, 6, 1);
    return page;
}

// Lays out the page from fixed row numbers. Players count from 1, so entry 0 of the name and deck
// arrays is unused here.
QWidget* Setup::buildPlayTest()
{
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->addWidget(Title(QStringLiteral("Deck Playtest Options")), 0, 0, 1, 3);
    for (int p = 1; p <= 2; ++p) {
        auto* nameLabel = new QLabel(QStringLiteral("Player %1 Name ").arg(p));
        l->addWidget(nameLabel, p, 0);
        playerName_[size_t(p)] = Box(p == 1 ? QStringLiteral("pt_p1name") : QStringLiteral("pt_p2name"), 15);
        TieLabel(nameLabel, playerName_[size_t(p)]);
        playerName_[size_t(p)]->setText(model_.PlayerName[size_t(p)]);
        connect(playerName_[size_t(p)], &QLineEdit::textChanged, this,
                [this, p](const QString& t) { model_.PlayerName[size_t(p)] = t; });
        l->addWidget(playerName_[size_t(p)], p, 1);
    }
    auto* colourLabel = new QLabel(QStringLiteral("Background Color "));
    l->addWidget(colourLabel, 3, 0);
    ptBgColor_ = new QPushButton;
    ptBgColor_->setObjectName(QStringLiteral("pt_bgcolor"));
    // A button that shows the colour and no text: it is named by its label.
    ptBgColor_->setAccessibleName(QStringLiteral("Background Color"));
    TieLabel(colourLabel, ptBgColor_);
    ptBgColor_->setAutoDefault(false);
    showPlaytestColour();
    connect(ptBgColor_, &QPushButton::clicked, this, [this] { pt_bgcolor_Click(); });
    l->addWidget(ptBgColor_, 3, 1);
    auto* sizeLabel = new QLabel(QStringLiteral("Card Size "));
    l->addWidget(sizeLabel, 4, 0);
    ptCardSize_ = new QComboBox;
    TieLabel(sizeLabel, ptCardSize_);
    ptCardSize_->setObjectName(QStringLiteral("pt_cardsize"));
    ptCardSize_->addItems({QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large")});
    // The entries Small, Medium and Large match the values 0, 1 and 2. An index outside that range
    // would leave the combo with nothing selected.
    ptCardSize_->setCurrentIndex(model_.Record.Playtest.CardSize);
    // Writes straight into the working record. The test keeps -1, the combo's value for no
    // selection, out of it.
    connect(ptCardSize_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            model_.Record.Playtest.CardSize = static_cast<int16_t>(i);
    });
    l->addWidget(ptCardSize_, 4, 1);
    for (int p = 1; p <= 2; ++p) {
        auto* deckLabel = new QLabel(QStringLiteral("Auto Load Player %1 Deck Database Name").arg(p));
        // Rows 1 to 4 hold the names, colour and size. Player 1's deck takes rows 5 and 6, player
        // 2's rows 7 and 8, and row 9 is left for the stretch.
        l->addWidget(deckLabel, 3 + 2 * p, 0, 1, 3);
        playerDeck_[size_t(p)] = Box(p == 1 ? QStringLiteral("pt_p1deckname") : QStringLiteral("pt_p2deckname"));
        TieLabel(deckLabel, playerDeck_[size_t(p)]);
        playerDeck_[size_t(p)]->setText(model_.PlayerDeck[size_t(p)]);
        // textChanged again, so that a deck chosen by pt_browse_Click is stored too.
        connect(playerDeck_[size_t(p)], &QLineEdit::textChanged, this,
                [this, p](const QString& t) { model_.PlayerDeck[size_t(p)] = t; });
        l->addWidget(playerDeck_[size_t(p)], 4 + 2 * p, 0, 1, 2);
        auto* b = new QPushButton(QStringLiteral("..."));
        b->setObjectName(p == 1 ? QStringLiteral("pt_browse1") : QStringLiteral("pt_browse"));
        b->setToolTip(QStringLiteral("Browse"));
        b->setAccessibleName(QStringLiteral("Browse for the player %1 deck").arg(p));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, p] { pt_browse_Click(p); });
        l->addWidget(b, 4 + 2 * p, 2);
    }
    l->setRowStretch(9, 1);
    return page;
}

// The list and the two boxes are views of the model's edition list. Handlers change the model
// first and then call showEditions(), which brings list, selection and boxes into line with it.
QWidget* Setup::buildEditions()
{
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->addWidget(Title(QStringLiteral("User Defined Editions")), 0, 0, 1, 3);
    editionsList_ = new QListWidget;
    editionsList_->setObjectName(QStringLiteral("EditionsList"));
    editionsList_->setAccessibleName(QStringLiteral("User Defined Editions"));
    editionsList_->setDragDropMode(QAbstractItemView::InternalMove);
    // Ignores row changes made by showEditions() itself, and -1, which the list reports when it
    // has no current row.
    connect(editionsList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_ || row < 0)
            return;
        model_.SelectEdition(row);
        showEditions();
    });
    connect(editionsList_, &QListWidget::itemDoubleClicked, this, [this] { editionName_->setFocus(); });
    connect(editionsList_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                if (filling_)
                    return;
                // Qt gives the drop position as counted before the entry is taken out. Dragging
                // row 1 to just after row 3 reports 4, yet the entry ends at 3, hence the minus
                // one when moving down. Dragging row 3 up to 1 reports 1 and needs no change.
                model_.MoveEdition(start, row > start ? row - 1 : row);
                showEditions();
            });
    l->addWidget(editionsList_, 1, 0, 4, 1);
    auto* nameLabel = new QLabel(QStringLiteral("Edition Name"));
    l->addWidget(nameLabel, 1, 1);
    // As long as the settings file reads back: a name an import of card
    // data gave is shown and kept whole.
    editionName_ = Box(QStringLiteral("EditionNameBox"), 143);
    TieLabel(nameLabel, editionName_);
    l->addWidget(editionName_, 2, 1, 1, 2);
    auto* abbrLabel = new QLabel(QStringLiteral("Abbreviation"));
    l->addWidget(abbrLabel, 3, 1);
    editionAbbr_ = Box(QStringLiteral("EditionAbbrBox"), 10);
    TieLabel(abbrLabel, editionAbbr_);
    l->addWidget(editionAbbr_, 4, 1);
    // Runs at every keystroke, so the entry in the list changes while the user types.
    connect(editionName_, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.SetEditionName(t);
        showEditions();
    });
    connect(editionAbbr_, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.SetEditionAbbr(t);
        showEditions();
    });
    auto* add = new QPushButton(QStringLiteral("+"));
    add->setObjectName(QStringLiteral("EditionAddBtn"));
    add->setToolTip(QStringLiteral("Add"));
    add->setAccessibleName(QStringLiteral("Add an edition"));
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] { EditionAddBtn_Click(); });
    auto* del = new QPushButton(QStringLiteral("-"));
    del->setObjectName(QStringLiteral("EditionDeleteBtn"));
    del->setToolTip(QStringLiteral("Delete"));
    del->setAccessibleName(QStringLiteral("Delete the edition"));
    del->setAutoDefault(false);
    connect(del, &QPushButton::clicked, this, [this] { EditionDeleteBtn_Click(); });
    auto* bl = new QHBoxLayout;
    bl->addWidget(add);
    bl->addWidget(del);
    l->addLayout(bl, 5, 1);
    // Comes last because it fills the list and both edit boxes, which all have to exist by then.
    showEditions();
    return page;
}

// Fonts and row colours stand side by side, with the grid switches below. The font buttons are
// numbered 1 and 2 like the grids, while the colour labels and buttons count from 0.
QWidget* Setup::buildGrids()
{
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    l->addWidget(Title(QStringLiteral("Grid Setup")), 0, 0, 1, 2);
    auto* fonts = new QGroupBox(QStringLiteral("Font"));
    auto* fl = new QVBoxLayout(fonts);
    for (int g = 1; g <= 2; ++g) {
        // The model separates the lines of a caption with a carriage return; a button breaks its
        // text at a line feed, so the character is swapped.
        gridFont_[size_t(g)] = new QPushButton(model_.GridFontCaption(g).replace(u'\r', u'\n'));
        gridFont_[size_t(g)]->setObjectName(QStringLiteral("GridFontButton%1").arg(g));
        gridFont_[size_t(g)]->setAutoDefault(false);
        connect(gridFont_[size_t(g)], &QPushButton::clicked, this, [this, g] { GridFontButton_Click(g); });
        fl->addWidget(gridFont_[size_t(g)]);
    }
    l->addWidget(fonts, 1, 0);

    auto* colours = new QGroupBox(QStringLiteral("Grid Colors"));
    auto* cl = new QGridLayout(colours);
    gridColorCombo_ = new QComboBox;
    gridColorCombo_->setObjectName(QStringLiteral("GridColorCombo"));
    gridColorCombo_->addItems({QStringLiteral("Top Grid Even Row"), QStringLiteral("Top Grid Odd Row"),
                               QStringLiteral("Bottom Grid Even Row"), QStringLiteral("Bottom Grid Odd Row")});
    gridColorCombo_->setCurrentIndex(0);
    // The two samples always belong to a real entry: -1, no selection, is taken as entry 0, the
    // top grid's even row.
    connect(gridColorCombo_, &QComboBox::currentIndexChanged, this, [this](int i) {
        model_.GridColorEntry = std::max(0, i);
        SetGridColorLabel();
    });
    cl->addWidget(gridColorCombo_, 0, 0, 1, 2);
    for (int i = 0; i < 2; ++i) {
        gridColorLabel_[size_t(i)] = new QLabel;
        gridColorLabel_[size_t(i)]->setObjectName(QStringLiteral("GridColorLabel%1").arg(i));
        gridColorLabel_[size_t(i)]->setAlignment(Qt::AlignCenter);
        gridColorLabel_[size_t(i)]->setFrameShape(QFrame::Box);
        gridColorLabel_[size_t(i)]->setAutoFillBackground(true);
        cl->addWidget(gridColorLabel_[size_t(i)], 1 + i, 0, 1, 2);
        auto* b = new QPushButton(i == 0 ? QStringLiteral("Foreground") : QStringLiteral("Background"));
        b->setObjectName(QStringLiteral("GridColorBtn%1").arg(i));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { GridColorBtn_Click(i); });
        cl->addWidget(b, 3, i);
    }
    l->addWidget(colours, 1, 1);
    int row = 2;
    // Row is counted up only for boxes that are added, so it ends on the first free row, which
    // then takes the spare height.
    for (const SetupCheck& c : SetupChecks()) {
        if (c.Page == GridsPage)
            l->addWidget(addCheck(page, c), row++, 0, 1, 2);
    }
    l->setRowStretch(row, 1);
    SetGridColorLabel();
    return page;
}

// --- Handlers ---------------------------------------------------------------------------------

void Setup::SetGridColorLabel()
{
    // Sample 0 is the even row and sample 1 the odd one. A QLabel paints its text from WindowText
    // and its background from Window; the background appears only because autoFillBackground was
    // switched on when the label was made.
    const auto samples = model_.GridColorSamples();
    for (int i = 0; i < 2; ++i) {
        QLabel* label = gridColorLabel_[size_t(i)];
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, vb::ToQColor(samples[size_t(i)].Fore));
        p.setColor(QPalette::Window, vb::ToQColor(samples[size_t(i)].Back));
        label->setPalette(p);
        label->setText(samples[size_t(i)].Caption);
    }
}

void Setup::GridFontButton_Click(int grid)
{
    // Any number other than 1 is taken as grid 2, which keeps the array indexes below in range.
    const int g = grid == 1 ? 1 : 2;
    FontChoice initial{model_.Record.GridFontName[size_t(g)], double(model_.Record.GridFontSize[size_t(g)])};
    try {
        // Without a Ui the result is the same as after Cancel: no choice, so the initial font is
        // used and SetGridFont still runs.
        const std::optional<FontChoice> chosen = state_.Ui ? state_.Ui->ChooseFont(initial) : std::nullopt;
        // After Cancel the dialog still holds the font it was opened with.
        const FontChoice f = chosen.value_or(initial);
        model_.SetGridFont(g, f.Name, std::clamp(f.Size, MinFontSize, MaxFontSize));
        gridFont_[size_t(g)]->setText(model_.GridFontCaption(g).replace(u'\r', u'\n'));
    } catch (...) {
        // The failure is told here, so that it doesn't travel out of the button's slot into Qt.
        ShowMessage(state_, QStringLiteral("Font Selection Error \r") + CaughtText(), msgstyle::Critical);
    }
}

void Setup::GridColorBtn_Click(int index)
{
    if (!state_.Ui)
        return;
    // Button 0 is the foreground and button 1 the background of the row chosen in the combo. The
    // colour dialog opens on the present colour.
    const std::optional<int32_t> c = state_.Ui->ChooseColor(model_.RowColour(index == 0));
    if (!c)
        return; // Cancel: nothing changes
    model_.SetRowColour(index == 0, *c);
    SetGridColorLabel();
}

// Shows the chosen kind's widths, font, columns and orientation from the working copy. It is
// called again after anything that may change several of them at once, such as restoring defaults
// or arranging fields.
void Setup::FillFieldWidthGrid(int kind)
{
    // Guards the per-kind arrays, whose entries 1 to 4 are the valid kinds. With 0 the page keeps
    // what it shows.
    if (kind < 1 || kind > 4)
        return;
    // Silences widthEdited, since each setItem() below emits cellChanged. The flag is a plain
    // bool: a fill started inside another fill would clear it too early, so the two filling
    // methods must not call each other.
    filling_ = true;
    const auto rows = model_.WidthRows(kind);
    // Going through 0 deletes the old items, which the table owns, before the new rows are made.
    widthGrid_->setRowCount(0);
    widthGrid_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        auto* name = new QTableWidgetItem(rows[size_t(r)].Field);
        // Field names are labels; only the two width columns can be edited.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        widthGrid_->setItem(r, 0, name);
        widthGrid_->setItem(r, 1, new QTableWidgetItem(QString::number(rows[size_t(r)].AsciiWidth)));
        widthGrid_->setItem(r, 2, new QTableWidgetItem(QString::number(rows[size_t(r)].PrinterWidth)));
    }
    // The grid as wide as its columns (the page grows with it), so no name is cut.
    int columns = 2 * widthGrid_->frameWidth() + widthGrid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widthGrid_);
    // Summed after the items are in, because the sections size themselves to their contents. The
    // frame and the scroll bar's width were counted first, so a vertical bar doesn't cover the
    // last column.
    for (int c = 0; c < widthGrid_->columnCount(); ++c)
        columns += widthGrid_->horizontalHeader()->sectionSize(c);
    widthGrid_->setMinimumWidth(columns);
    printFont_->setText(model_.PrintFontCaption(kind).replace(u'\r', u'\n'));
    numColumns_->setText(QString::number(model_.SetupPrintFormats.Columns[size_t(kind)]));
    // "L" means landscape; any other stored text is shown as portrait.
    const bool landscape = model_.SetupPrintFormats.Orientation[size_t(kind)] == u"L";
    orientation_[landscape ? 1 : 0]->setChecked(true);
    filling_ = false;
}

// Passes one edited width to the model, which decides whether to take it. Column 0, the field
// name, has no width to store.
void Setup::widthEdited(int row, int column)
{
    if (filling_ || model_.PFKind == 0 || column == 0)
        return;
    QTableWidgetItem* item = widthGrid_->item(row, column);
    if (!item)
        return;
    if (!model_.EditWidth(model_.PFKind, row, column, item->text())) {
        ShowMessage(state_, QStringLiteral("Invalid Data Entered"), msgstyle::Information);
        // The refused edit shows the stored value again.
        const auto rows = model_.WidthRows(model_.PFKind);
        // Setting the text emits cellChanged at once. Without the flag, the old value would come
        // back through this method as if the user had typed it.
        filling_ = true;
        item->setText(QString::number(column == 1 ? rows[size_t(row)].AsciiWidth : rows[size_t(row)].PrinterWidth));
        filling_ = false;
    }
}

void Setup::PrintFontButton_Click()
{
    // Read once, so that the font dialog's answer goes to the kind for which it was opened.
    const int kind = model_.PFKind;
    if (kind == 0 || !state_.Ui)
        return;
    try {
        // The stored name is trimmed, because blanks around it would keep it from matching a font
        // family.
        FontChoice initial{model_.SetupPrintFormats.FontName[size_t(kind)].trimmed(),
                           double(model_.SetupPrintFormats.FontSize[size_t(kind)])};
        const std::optional<FontChoice> f = state_.Ui->ChooseFont(initial);
        // Cancel leaves the print font as it was, unlike the grid fonts, where the initial font is
        // stored again.
        if (!f)
            return;
        model_.SetPrintFont(kind, f->Name, std::clamp(f->Size, MinFontSize, MaxFontSize));
        // The grid as wide as its columns (the page grows with it), so no name is cut.
    int columns = 2 * widthGrid_->frameWidth() + widthGrid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widthGrid_);
    for (int c = 0; c < widthGrid_->columnCount(); ++c)
        columns += widthGrid_->horizontalHeader()->sectionSize(c);
    widthGrid_->setMinimumWidth(columns);
    printFont_->setText(model_.PrintFontCaption(kind).replace(u'\r', u'\n'));
    } catch (...) {
        ShowMessage(state_, QStringLiteral("Font Selection Error \r") + CaughtText(), msgstyle::Critical);
    }
}

// The report comes from the working copy, so widths can be tried out and checked before OK stores
// them.
void Setup::CheckWidths_Click()
{
    if (model_.PFKind == 0) {
        SoundBeep(state_, msgstyle::Question);
        return;
    }
    // Shown directly, without the beep of a program message.
    if (state_.Ui)
        state_.Ui->MessageBox(model_.CheckWidthsText(model_.PFKind), msgstyle::Information, QStringLiteral("Quorvane"));
}

void Setup::RestoreDefaults_Click()
{
    if (model_.PFKind == 0) {
        SoundBeep(state_, msgstyle::Question);
        return;
    }
    // Resets the working copy alone; the program's formats follow when OK applies them. The refill
    // is needed because widths, font, columns and orientation may all differ now.
    model_.RestoreDefaults(model_.PFKind);
    FillFieldWidthGrid(model_.PFKind);
}

void Setup::ArrangeBtn_Click()
{
    if (model_.PFKind == 0) {
        SoundBeep(state_, msgstyle::Question);
        return;
    }
    FieldsRequest request;
    request.Mode = ArrangePrintFields;
    // The fields form is given the address of the working formats and edits them in place. Its
    // result isn't looked at: the refill shows whatever the copy holds afterwards, changed or not.
    FieldsForm::ShowModal(state_, request, nullptr, this, &model_.SetupPrintFormats, model_.PFKind);
    FillFieldWidthGrid(model_.PFKind);
}

// The filter dialog needs the main window's search host, so without a main window the button does
// nothing. The model calls the lambda in the middle of its own work, between lending the
// trade-list settings and taking them back.
void Setup::TradeListSortBtn_Click()
{
    if (!main_)
        return;
    model_.TradeListSort(state_,
                         [this] { return FiltersForm::RunTradeList(state_, main_->SearchWindowHost(), this); });
}

void Setup::Browse_Click(int index)
{
    if (!state_.Ui || index < 1 || index > 4)
        return;
    // The active grid's path, the master list's path and the program folder are handed to the
    // chooser along with the title. An empty answer means nothing was chosen, and the box keeps
    // its text.
    const QString path = ::ChooseOpenFile(*state_.Ui, QStringLiteral("Choose database file to load"), 0,
                                          ActiveGridPath(state_),
                                          state_.Slots.Master().Path(), state_.AppDir).PathOrThrow();
    if (!path.isEmpty())
        dbName_[size_t(index)]->setText(path);
}

void Setup::PicturePath_Browse_Click()
{
    if (!state_.Ui)
        return;
    const QString folder =
        ::BrowseForFolder(*state_.Ui, QStringLiteral("Choose the Path to all the Card Picture Files")).PathOrThrow();
    // Put into the same form in which OK stores the folder, so the user sees the final text. The
    // box's textChanged then carries it to the model.
    if (!folder.isEmpty())
        picturePath_->setText(SetupModel::PicturePathStored(folder));
}

void Setup::showPlaytestColour()
{
    // The colour is read from the working record, so this must be called after each change to it
    // and once ptBgColor_ exists.
    PaintButton(ptBgColor_, model_.Record.Playtest.BackgroundColor);
}

void Setup::pt_bgcolor_Click()
{
    if (!state_.Ui)
        return;
    const std::optional<int32_t> c = state_.Ui->ChooseColor(model_.Record.Playtest.BackgroundColor);
    if (!c)
        return;
    // Changes the dialog's copy of the record only; the program keeps its colour until OK.
    model_.Record.Playtest.BackgroundColor = *c;
    showPlaytestColour();
}

void Setup::pt_browse_Click(int player)
{
    if (!state_.Ui)
        return;
    const QString title = QStringLiteral("Choose Deck to auto-load for player %1").arg(player);
    const QString path =
        ::ChooseOpenFile(*state_.Ui, title, 0, ActiveGridPath(state_),
                         state_.Slots.Master().Path(), state_.AppDir)
            .PathOrThrow();
    if (path.isEmpty())
        return;
    UiCommandQuestions questions(state_);
    // A chosen file is opened to the question of its kind before it gets into the box; anything
    // but a deck is refused with a message and the old name stays. Names typed into the box don't
    // pass through here.
    if (GetDBKind(path, questions) != DatabaseKind::Deck) {
        ShowMessage(state_, QStringLiteral("You can only load Deck database types."), msgstyle::Information);
        return;
    }
    playerDeck_[size_t(player == 1 ? 1 : 2)]->setText(path);
}

// Brings the list, its selection and the two boxes into line with the model. It may run at every
// keystroke and inside the list's own signals, so it touches just what differs.
void Setup::showEditions()
{
    filling_ = true;
    // The list is rebuilt only when its length differs, as after adding or deleting. Renaming and
    // dragging keep the length, so their items are updated in place and none is deleted while the
    // list is still handling its own signal.
    if (editionsList_->count() != model_.EditionsList.size()) {
        editionsList_->clear();
        editionsList_->addItems(model_.EditionsList);
    } else {
        for (int i = 0; i < editionsList_->count(); ++i) {
            if (editionsList_->item(i)->text() != model_.EditionsList[i])
                editionsList_->item(i)->setText(model_.EditionsList[i]);
        }
    }
    // Emits currentRowChanged when the row differs; filling_ stops that from selecting the entry
    // in the model a second time.
    editionsList_->setCurrentRow(model_.EditionSelected);
    // setText() moves the cursor to the end, even for equal text. The comparison lets the user
    // type in the middle of a name without losing the place.
    if (editionName_->text() != model_.EditionName())
        editionName_->setText(model_.EditionName());
    if (editionAbbr_->text() != model_.EditionAbbr())
        editionAbbr_->setText(model_.EditionAbbr());
    filling_ = false;
}

void Setup::EditionAddBtn_Click()
{
    // The model refuses when the list is full and changes nothing, so there is nothing to show
    // again.
    if (!model_.AddEdition()) {
        ShowMessage(state_, QStringLiteral("Editions List is Full"), msgstyle::Exclamation);
        return;
    }
    showEditions();
    // The new entry is selected by now, so the user can type its name straight away.
    editionName_->setFocus();
}

void Setup::EditionDeleteBtn_Click()
{
    model_.DeleteEdition();
    showEditions();
}

// Checks everything, applies everything, then closes. A problem found by the check keeps the
// dialog open with all edits intact.
void Setup::OK_Button_Click()
{
    if (const auto problem = model_.Validate()) {
        // Nothing is applied; the box to correct is shown.
        ShowMessage(state_, QStringLiteral("Setup Error\r") + problem->Message, msgstyle::Exclamation);
        tabs_->setCurrentIndex(problem->Page);
        // The model names array controls with brackets, the widgets without: "CastingCost(1)" is
        // looked up as "CastingCost1". Object names given in the build methods must keep to this,
        // or the focus stays where it was.
        if (QWidget* w = findChild<QWidget*>(QString(problem->Control).remove(u'(').remove(u')')))
            w->setFocus();
        return;
    }
    SetupEffects effects;
    Main* main = main_;
    AppState& st = state_;
    // Without a main window these two effects stay empty. Calling an empty std::function throws,
    // so code that uses them has to test them first.
    if (main) {
        // The order matters: both layouts are saved while the columns still stand as the user left
        // them, then the look is applied, and last the columns are built anew. Panes without a
        // database have no columns to build and are skipped.
        effects.ReapplyGrids = [main] {
            for (GridPane* pane : main->Panes())
                pane->SaveLayout();
            main->ApplyGridAppearance();
            for (GridPane* pane : main->Panes()) {
                if (pane->Slot().Path().isEmpty())
                    continue;
                pane->Rebind();
                pane->InitColumns();
            }
        };
        effects.TradeListItemChanged = [main] { main->UpdateTradeListItem(); };
    }
    // The window is looked up when the effect runs, not when it is set up. If it isn't open, the
    // result is null and nothing happens.
    effects.SetViewCardOnTop = [&st](bool onTop) {
        if (viewcardform* w = OpenViewCard(st))
            w->SetOnTop(onTop);
    };
    effects.SetManaCurveOnTop = [&st](bool onTop) {
        if (frmManaCurve* w = OpenManaCurveWindow(st))
            w->SetOnTop(onTop);
    };
    try {
        // Carries the notices of the database slots to the user while Apply runs. Both it and the
        // effects live until Apply returns, which is as long as they are needed.
        UiCommandQuestions questions(state_);
        model_.Apply(state_, questions, effects);
    } catch (...) {
        ShowMessage(state_, QStringLiteral("Setup Error \r") + CaughtText(), msgstyle::Critical);
    }
    accept();
}

void Setup::Cancel_Button_Click()
{
    // Nothing has to be undone, since the edits are in the model's copies, which go away with the
    // dialog.
    reject();
}

bool ShowSetup(AppState& state, Main* main, int page, QWidget* owner)
{
    Setup dialog(state, main, page, owner);
    // exec() blocks until the dialog closes, so it can live on the stack. True means that OK
    // passed the check, and it is also returned after Apply has reported an error; false means the
    // dialog was cancelled or closed.
    return dialog.exec() == QDialog::Accepted;
}
