#pragma once

#include <QFont>
#include <QMargins>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

// Twips and pixels of a window, through the logical DPI of the screen it is
// on (1440 twips to the inch; 15 twips a pixel when no DPI is known).
double TwipsPerPixelX(const QWidget* w);
double TwipsPerPixelY(const QWidget* w);
// A horizontal (X) or vertical (Y) length in twips as whole pixels (rounded).
int TwipsToPx(const QWidget* w, double twips);
int TwipsToPxY(const QWidget* w, double twips);

// The fonts windows are designed with: a family at a point size, bold when
// asked, the family as this system shows it (richtext::InstalledFontFamily:
// Arial and MS Sans Serif as Liberation Sans where they are not installed).
// The default size is the one of the designed windows' "8" points.
inline constexpr double WindowFontPoints = 8.25;
QFont WindowFont(const QString& family, double points = WindowFontPoints, bool bold = false);
inline QFont ArialFont(bool bold = false) { return WindowFont(QStringLiteral("Arial"), WindowFontPoints, bold); }
inline QFont SansSerifFont(bool bold = false)
{
    return WindowFont(QStringLiteral("MS Sans Serif"), WindowFontPoints, bold);
}

// --- Windows designed in a table of twips -------------------------------------------
//
// Every window drawn from a twip table is built the same way: each control is
// placed with PlaceControl from its rectangle, and when all controls hold
// their captions the window is sized once with SizeWindowToDesign from its
// designed outer size.

// A design rectangle (twips inside the container of `w`) in pixels; each edge
// is rounded on its own so that neighbours meet as designed.
QRect TwipsRect(const QWidget* w, double left, double top, double width, double height);
// Places a control at its design rectangle.
void PlaceControl(QWidget* control, double left, double top, double width, double height);

// The room each caption needs with the shipped fonts: a label, check box or
// option button grows to its caption (never shrinks), a push button whose
// caption is too wide breaks it into lines at its blanks (as the designed
// buttons wrap their captions) and grows where one word is still too wide,
// a drop-down list grows to its widest entry. Runs over a control and the
// controls inside it.
void FitCaptions(QWidget* root);
// A label that shows values: grows to its current text.
void FitLabel(QLabel* label);

// The frame the window system puts around a window's client area: the real
// one once the window has a native frame, else a title bar and borders of
// the usual size.
QMargins WindowFrame(const QWidget* window);

// Space kept right of and below the outermost control.
inline constexpr int WindowContentMargin = 6;

// The client size of a window designed with the given outer size (twips):
// that size less the frame, never smaller than the box around its controls
// plus the margin.
QSize DesignClientSize(const QWidget* window, double outerWidth, double outerHeight);

enum class WindowSizing {
    Fixed,   // the user cannot resize the window
    Sizable, // it opens at the size; the controls' box is its least size
};
// Fits the captions of the window's controls (FitCaptions), then sizes the
// window from its design outer size (DesignClientSize).
void SizeWindowToDesign(QWidget* window, double outerWidth, double outerHeight,
                        WindowSizing sizing = WindowSizing::Fixed);
