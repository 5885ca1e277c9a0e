#include "app/form_placement.h"

FormRect CenteredForm(const FormRect& form, double screenWidth, double screenHeight)
{
    FormRect r = form;
    r.Top = screenHeight / 2 - form.Height / 2;
    r.Left = screenWidth / 2 - form.Width / 2;
    return r;
}

FormRect KeepFormOnScreen(const FormRect& form, double screenWidth, double screenHeight)
{
    FormRect r = form;
    if (r.Top > screenHeight)
        r.Top = 0;
    if (r.Left > screenWidth)
        r.Left = 0;
    if (r.Left + r.Width > screenWidth) {
        r.Left = 0;
        if (r.Width > screenWidth)
            r.Width = screenWidth;
    }
    if (r.Top + r.Height > screenHeight) {
        r.Top = 0;
        if (r.Height > screenHeight)
            r.Height = screenHeight;
    }
    return r;
}

FormRect StoredPlacement(const FormRect& frame, const FormRect& inner, double twipsPerPixelX, double twipsPerPixelY)
{
    return {frame.Left * twipsPerPixelX, frame.Top * twipsPerPixelY, inner.Width * twipsPerPixelX,
            inner.Height * twipsPerPixelY};
}

FormRect RestoredPlacement(const FormRect& stored, double twipsPerPixelX, double twipsPerPixelY)
{
    return {stored.Left / twipsPerPixelX, stored.Top / twipsPerPixelY, stored.Width / twipsPerPixelX,
            stored.Height / twipsPerPixelY};
}
