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

// What the settings keep of a top-level window, in twips: the position of
// its outer frame (what a move places) and the size of its inner area (what
// a resize sets), so that restoring puts the window back where it was.
FormRect StoredPlacement(const FormRect& frame, const FormRect& inner, double twipsPerPixelX, double twipsPerPixelY);

// The frame position and inner size, in pixels, that restore a stored placement.
FormRect RestoredPlacement(const FormRect& stored, double twipsPerPixelX, double twipsPerPixelY);
