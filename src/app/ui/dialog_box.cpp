/*
 * Builds a small dialog, a centred text and one button, and passes button clicks and dismissals on
 * as signals instead of closing itself.
 */
#include "app/ui/dialog_box.h"

#include "app/ui/window_metrics.h"
#include "app/version.h"
#include "platform/text/vb.h"

#include <QLabel>
#include <QPushButton>
#include <cmath>

DialogBox::DialogBox(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogBox"));
    setWindowTitle(QString::fromUtf8(ProductTitle));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("Label"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(WindowFont(QStringLiteral("Arial"), 8));
    PlaceControl(label_, 45, 345, 3600, 525);

    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("Button"));
    button_->setFont(WindowFont(QStringLiteral("MS Sans Serif"), 8, true));
    button_->setDefault(true);
    button_->setAutoDefault(true);
    PlaceControl(button_, 1200, 945, 1332, 312);
    connect(button_, &QPushButton::clicked, this, &DialogBox::buttonClicked);
    SizeWindowToDesign(this, 3720, 1290);
}

// QDialog::reject is not called, so after Esc or the close button the window stays open and a
// running exec() goes on; it ends only when a receiver of the signal, or other code, hides the
// window or calls done().
void DialogBox::reject()
{
    emit escPressed();
}
