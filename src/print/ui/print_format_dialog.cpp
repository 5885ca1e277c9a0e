#include "print/ui/print_format_dialog.h"

#include "app/app_state.h"
#include "app/ui/place_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

PrintFormat::PrintFormat(AppState& state, QWidget* owner) : QDialog(owner), state_(state)
{
    setObjectName(QStringLiteral("PrintFormat"));
    setWindowTitle(QStringLiteral("Choose Print Format"));
    setModal(true);

    auto* label = new QLabel(QStringLiteral("Printout Title "), this);
    label->setObjectName(QStringLiteral("Label1"));
    titleBox_ = new QLineEdit(this);
    titleBox_->setObjectName(QStringLiteral("TitleBox"));
    titleBox_->setMaxLength(80);
    titleBox_->installEventFilter(this);
    auto* frame = new QGroupBox(QStringLiteral("Print Format"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    option0_ = new QRadioButton(QStringLiteral("Use Default Print Format"), frame);
    option0_->setObjectName(QStringLiteral("FormatOption0"));
    option1_ = new QRadioButton(QStringLiteral("Use Custom Print Format"), frame);
    option1_->setObjectName(QStringLiteral("FormatOption1"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(option0_);
    frameLayout->addWidget(option1_);
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setObjectName(QStringLiteral("OK_Button"));
    ok_->setAutoDefault(false);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel_->setObjectName(QStringLiteral("Cancel_Button"));
    cancel_->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(label);
    titleRow->addWidget(titleBox_, 1);
    layout->addLayout(titleRow);
    layout->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());

    // Load.
    CenterForm(this);
    int16_t& use = useFormat();
    (use == 2 ? option1_ : option0_)->setChecked(true);
    use = 0;
    titleBox_->setText(state_.PrintTitle);

    connect(ok_, &QPushButton::clicked, this, &PrintFormat::OK_Button_Click);
    connect(cancel_, &QPushButton::clicked, this, &PrintFormat::Cancel_Button_Click);
}

int16_t& PrintFormat::useFormat()
{
    static int16_t none = 0;
    const int grid = state_.CurGrid;
    if (grid != 1 && grid != 2)
        return none = 0;
    const int16_t kind = state_.Slots.DBKind[size_t(grid)];
    if (kind < 1 || kind > 4)
        return none = 0;
    return state_.PrintFormats.UseFormat[size_t(kind)];
}

void PrintFormat::OK_Button_Click()
{
    useFormat() = option0_->isChecked() ? 1 : 2;
    state_.PrintTitle = titleBox_->text();
    accept();
}

void PrintFormat::Cancel_Button_Click() { reject(); }

bool PrintFormat::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == titleBox_ && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PrintFormat::ShowModal(AppState& state, QWidget* owner)
{
    PrintFormat dialog(state, owner);
    dialog.exec();
}
