#pragma once

// Placing a window on the screen. Positions and sizes are in one unit (the
// callers use pixels), measured from the screen's top-left corner.
struct FormRect {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;

    bool operator==(const FormRect&) const = default;
};

// The window moved to the centre of the screen; its size stays.
FormRect CenteredForm(const FormRect& form, double screenWidth, double screenHeight);

// The window moved (and shrunk where it is larger than the screen) so that it
// does not start beyond or reach past the screen's right and bottom edges.
// Negative positions are left as they are.
FormRect KeepFormOnScreen(const FormRect& form, double screenWidth, double screenHeight);
