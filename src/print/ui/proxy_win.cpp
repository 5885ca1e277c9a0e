#include "print/ui/proxy_win.h"

#include "db/master_list.h"
#include "app/ui/field_label.h"
#include "app/app_state.h"
#include "app/services.h"
#include "app/ui/place_form.h"
#include "app/ui/tab_stop_delegate.h"
#include "app/ui/ui_command_questions.h"
#include "app/ui/window_metrics.h"
#include "app/ui/window_registry.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "platform/text/vb_error.h"
#include "print/card_list_printout.h"
#include "print/proxy_print.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTextOption>

ProxyWin* ProxyWin::Loaded(const AppState& state) { return OpenWindow<ProxyWin>(state).data(); }

ProxyWin* ProxyWin::Open(AppState& state, const Host& host, const GridSlot& grid, QWidget* owner)
{
    QPointer<ProxyWin>& open = OpenWindow<ProxyWin>(state);
    if (!open) {
        if (state.Slots.Master().Path().isEmpty()) {
            ShowMessage(state,
                        QStringLiteral("There is no Master Database defined.\rYou must load a Master Database first."),
                        msgstyle::Information);
            return nullptr;
        }
        open = new ProxyWin(state, host, owner);
    }
    ProxyWin* w = open.data();
    w->grid_ = &grid;
    w->ProxyMode = QStringLiteral("ADD");
    w->show();
    w->raise();
    w->activateWindow();
    // The activation appends; a window system that activates nothing still gets the rows once.
    w->Form_Activate();
    return w;
}

ProxyWin::ProxyWin(AppState& state, const Host& host, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(state), host_(host)
{
    setObjectName(QStringLiteral("ProxyWin"));
    setWindowTitle(QStringLiteral("Print Proxy Card"));
    setModal(false);
    setFont(SansSerifFont(true));

    label3_ = new QLabel(QStringLiteral("Proxies To Print:"), this);
    label3_->setObjectName(QStringLiteral("Label3"));
    label3_->setFont(ArialFont(true));
    PlaceControl(label3_, 135, 195, 1650, 195);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ProxyQueueList"));
    TieLabel(label3_, list_);
    list_->setFont(ArialFont());
    PlaceControl(list_, 120, 435, 2520, 1530);
    // A tab stop every 85 dialog units; a row longer than the list is wide
    // (a long name, its edition and rarity) goes on below, read whole.
    list_->setItemDelegate(new TabStopDelegate({.Every = 85, .Wrap = true}, list_));
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setResizeMode(QListView::Adjust);
    list_->installEventFilter(this);

    dup_ = new QPushButton(QStringLiteral("Duplicate"), this);
    dup_->setObjectName(QStringLiteral("DupBtn"));
    dup_->setFont(ArialFont());
    dup_->setAutoDefault(false);
    PlaceControl(dup_, 2700, 435, 990, 390);
    delete_ = new QPushButton(QStringLiteral("Delete"), this);
    delete_->setObjectName(QStringLiteral("DeleteBtn"));
    delete_->setFont(ArialFont());
    delete_->setAutoDefault(false);
    PlaceControl(delete_, 2700, 1170, 990, 390);

    frame_ = new QGroupBox(QStringLiteral("# Cards Per Page"), this);
    frame_->setObjectName(QStringLiteral("Frame3D4"));
    frame_->setFont(ArialFont(true));
    PlaceControl(frame_, 4155, 195, 2016, 624);
    four_ = new QRadioButton(QStringLiteral("Four"), frame_);
    four_->setObjectName(QStringLiteral("Num2Print1"));
    four_->setFont(ArialFont());
    PlaceControl(four_, 90, 270, 660, 216);
    nine_ = new QRadioButton(QStringLiteral("Nine"), frame_);
    nine_->setObjectName(QStringLiteral("Num2Print2"));
    nine_->setFont(ArialFont());
    PlaceControl(nine_, 912, 270, 684, 216);

    auto check = [&](const char* name, const QString& caption, int x, int y, int width, int height) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(QString::fromLatin1(name));
        c->setFont(ArialFont());
        PlaceControl(c, x, y, width, height);
        return c;
    };
    spacing_ = check("ProxySpacingCheck", QStringLiteral("Space between Proxies"), 4170, 990, 2520, 228);
    color_ = check("ProxyCheck", QStringLiteral("Print in color"), 4170, 1365, 1296, 216);
    font_ = check("ProxyFontCheck", QStringLiteral("Use the \"Magic\" font"), 4170, 1725, 1860, 216);
    template_ = check("ProxyTemplateCheck", QStringLiteral("Use Template Picture"), 4170, 2070, 1950, 216);

    cancel_ = new QPushButton(QStringLiteral("&Add More Cards"), this);
    cancel_->setObjectName(QStringLiteral("Cancel_Button"));
    cancel_->setFont(ArialFont(true));
    cancel_->setDefault(true);
    PlaceControl(cancel_, 870, 2715, 1965, 480);
    ok_ = new QPushButton(QStringLiteral("&Print Now"), this);
    ok_->setObjectName(QStringLiteral("OK_Button"));
    ok_->setFont(ArialFont(true));
    ok_->setAutoDefault(false);
    PlaceControl(ok_, 3495, 2715, 1965, 480);

    const SettingsType& s = state_.Settings;
    color_->setChecked(IsOn(s.ProxyColor));
    font_->setChecked(IsOn(s.ProxyMagicFont));
    template_->setChecked(IsOn(s.ProxyTemplate));
    spacing_->setChecked(IsOn(s.ProxySpacing));
    (s.ProxiesPerPage == 4 ? four_ : nine_)->setChecked(true);

    connect(dup_, &QPushButton::clicked, this, &ProxyWin::DupBtn_Click);
    connect(delete_, &QPushButton::clicked, this, &ProxyWin::DeleteBtn_Click);
    connect(cancel_, &QPushButton::clicked, this, &ProxyWin::Cancel_Button_Click);
    // The printout runs under the progress box (its loop takes Cancel).
    connect(ok_, &QPushButton::clicked, this, [this] { RunCommand(state_, [this] { OK_Button_Click(); }); });
    SizeWindowToDesign(this, 6315, 3360);
    CenterForm(this);
}

QStringList ProxyWin::Entries() const
{
    QStringList out;
    for (int i = 0; i < list_->count(); ++i)
        out << list_->item(i)->text();
    return out;
}

void ProxyWin::Form_Activate()
{
    if (ProxyMode != QLatin1String("ADD"))
        return;
    ProxyMode.clear();
    // No selected row: nothing to add.
    if (!grid_ || !host_.Selection || host_.Selection->SelBookmarkCount(*grid_) == 0)
        return;
    const GridSlot& grid = *grid_;
    try {
        const DatabaseKind kind = grid.Kind();
        host_.Selection->ForEachSelectedRow(grid, [&](const QStringList& names, const QVariantList& values) {
            list_->addItem(ProxyQueueEntry(names, values, kind));
            return true;
        });
    } catch (const VbError& e) {
        if (state_.Ui)
            state_.Ui->MessageBox(QStringLiteral("Error \r") + e.description(), msgstyle::Critical,
                                  QStringLiteral("Quorvane"));
        unload();
    }
}

void ProxyWin::DupBtn_Click()
{
    const int row = list_->currentRow();
    if (row < 0 || !list_->currentItem()->isSelected())
        return;
    list_->insertItem(row, list_->item(row)->text());
    list_->setCurrentRow(row);
}

void ProxyWin::DeleteBtn_Click()
{
    const int row = list_->currentRow();
    if (row < 0 || !list_->currentItem()->isSelected())
        return;
    delete list_->takeItem(row);
    if (list_->count() == 0) {
        list_->setCurrentRow(-1);
        return;
    }
    list_->setCurrentRow(std::min(row, list_->count() - 1));
}

void ProxyWin::Cancel_Button_Click() { hide(); }

void ProxyWin::reject() { Cancel_Button_Click(); }

void ProxyWin::OK_Button_Click()
{
    SettingsType& s = state_.Settings;
    s.ProxyColor = color_->isChecked() ? 1 : 0;
    s.ProxyMagicFont = font_->isChecked() ? 1 : 0;
    s.ProxyTemplate = template_->isChecked() ? 1 : 0;
    s.ProxySpacing = spacing_->isChecked() ? 1 : 0;
    s.ProxiesPerPage = four_->isChecked() ? 4 : 9;
    if (list_->count() > 0) {
        ProxyPrintRequest request;
        request.Entries = Entries();
        request.Grid = grid_;
        request.SelectedRows = host_.Selection && grid_ ? host_.Selection->SelBookmarkCount(*grid_) : 0;
        if (grid_)
            request.GridRows = grid_->Records().Recordset();
        // The queue stays as it is while the printout runs.
        setEnabled(false);
        UiCommandQuestions questions(state_);
        const ProxyPrinted printed = PrintProxy(state_, questions, request);
        setEnabled(true);
        TellOutcome(state_, printed.End);
        // A printout that was cancelled or failed keeps the queue for another try.
        if (!printed.Sent)
            return;
    }
    unload();
}

void ProxyWin::unload()
{
    OpenWindow<ProxyWin>(state_) = nullptr;
    hide();
    deleteLater();
}

void ProxyWin::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void ProxyWin::closeEvent(QCloseEvent* event)
{
    // Closing the window (not hiding it) drops the queue.
    event->accept();
    unload();
}

bool ProxyWin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteBtn_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
