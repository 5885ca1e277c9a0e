#include "app/ui/dialog_box_progress.h"

#include "app/ui/dialog_box.h"
#include "app/ui/place_form.h"

#include <QLabel>
#include <QPushButton>

DialogBoxProgress::DialogBoxProgress(QWidget* owner)
    : owner_(owner)
{
}

DialogBoxProgress::~DialogBoxProgress()
{
    delete window_.data();
}

void DialogBoxProgress::Sync()
{
    if (!IsLoaded()) {
        if (DialogBox* w = window_.data()) {
            window_.clear();
            w->hide();
            w->deleteLater();
        }
        return;
    }
    if (!window_) {
        window_ = new DialogBox(owner_);
        QObject::connect(window_, &DialogBox::buttonClicked, window_, [this] { ButtonClicked(); });
        QObject::connect(window_, &DialogBox::escPressed, window_, [this] { EscPressed(); });
        CenterForm(window_);
    }
    DialogBox* w = window_;
    w->Label()->setText(Text());
    w->Button()->setText(ButtonCaption());
    w->Button()->setVisible(ButtonVisible());
    if (IsModal())
        return; // RunModal shows it
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != OnTop()) {
        const QPoint pos = w->pos();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, OnTop()); // hides the window
        w->move(pos);
    }
    w->setWindowModality(Qt::ApplicationModal);
    if (!w->isVisible())
        w->show();
}

void DialogBoxProgress::RunModal()
{
    if (!window_)
        return;
    window_->setWindowModality(Qt::ApplicationModal);
    window_->exec();
}
