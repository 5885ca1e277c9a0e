/*
 * Splits a message box style into its buttons, the default one and the one Esc stands for.
 */
#include "platform/ui/ui_services.h"

MessageButtons ButtonsOfStyle(int style)
{
    using namespace msgresult;
    MessageButtons b;
    auto set = [&b](std::initializer_list<int> buttons, int escape) {
        b.Count = 0;
        for (int x : buttons)
            b.Buttons[b.Count++] = x;
        b.Escape = escape;
    };
    switch (style & msgstyle::ButtonsMask) {
    case msgstyle::OkCancel: set({Ok, Cancel}, Cancel); break;
    // Without a Cancel button there is no answer for Esc to give, hence 0.
    case msgstyle::AbortRetryIgnore: set({Abort, Retry, Ignore}, 0); break;
    case msgstyle::YesNoCancel: set({Yes, No, Cancel}, Cancel); break;
    case msgstyle::YesNo: set({Yes, No}, 0); break;
    case msgstyle::RetryCancel: set({Retry, Cancel}, Cancel); break;
    default: set({Ok}, Ok); break;
    }
    int index = 0;
    if ((style & msgstyle::DefaultMask) == msgstyle::DefaultButton2)
        index = 1;
    else if ((style & msgstyle::DefaultMask) == msgstyle::DefaultButton3)
        index = 2;
    // A default beyond the last button falls back to the first: YesNo with DefaultButton3 gives
    // index 2 of 2 buttons, so Yes.
    if (index >= b.Count)
        index = 0;
    b.Default = b.Buttons[index];
    return b;
}
