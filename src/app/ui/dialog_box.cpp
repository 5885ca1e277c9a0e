#include "app/ui/dialog_box.h"

#include "app/ui/window_metrics.h"
#include "app/version.h"
#include "platform/text/vb.h"

#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace {
int px(const QWidget* w, double twips) { return TwipsToPx(w, twips); }
} // namespace

DialogBox::DialogBox(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogBox"));
    setWindowTitle(QString::fromUtf8(ProductTitle));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(this, 3720), px(this, 1290));

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("Label"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(QFont(QStringLiteral("Arial"), 8));
    label_->setGeometry(px(this, 45), px(this, 345), px(this, 3600), px(this, 525));

    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("Button"));
    QFont bf(QStringLiteral("MS Sans Serif"), 8);
    bf.setBold(true);
    button_->setFont(bf);
    button_->setDefault(true);
    button_->setAutoDefault(true);
    button_->setGeometry(px(this, 1200), px(this, 945), px(this, 1332), px(this, 312));
    connect(button_, &QPushButton::clicked, this, &DialogBox::buttonClicked);
}

void DialogBox::reject()
{
    emit escPressed();
}
