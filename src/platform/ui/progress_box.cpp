#include "platform/ui/progress_box.h"

void ProgressBox::Show(const QString& text, const QString& buttonCaption, bool buttonVisible, bool onTop)
{
    loaded_ = true;
    modal_ = false;
    cancelPressed_ = false;
    text_ = text;
    caption_ = buttonCaption;
    buttonVisible_ = buttonVisible;
    onTop_ = onTop;
    Sync();
}

void ProgressBox::ShowModal(const QString& text, const QString& buttonCaption)
{
    if (loaded_) {
        loaded_ = false;
        Sync();
    }
    loaded_ = true;
    modal_ = true;
    cancelPressed_ = false;
    text_ = text;
    caption_ = buttonCaption;
    buttonVisible_ = true;
    onTop_ = false;
    Sync();
    RunModal();
    if (loaded_) {
        // The display gave up without the user closing the box.
        loaded_ = false;
        Sync();
    }
    modal_ = false;
}

void ProgressBox::SetText(const QString& text)
{
    if (!loaded_)
        return;
    text_ = text;
    Sync();
}

void ProgressBox::Unload()
{
    if (!loaded_)
        return;
    loaded_ = false;
    Sync();
}

void ProgressBox::ButtonClicked()
{
    if (!loaded_)
        return;
    cancelPressed_ = true;
    if (caption_ == QStringLiteral("&OK") || text_.isEmpty())
        Unload();
}

void ProgressBox::EscPressed()
{
    if (!loaded_)
        return;
    cancelPressed_ = true;
    Unload();
}
