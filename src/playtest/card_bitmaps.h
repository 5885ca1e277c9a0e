#pragma once

#include "platform/text/vb.h"

#include <QImage>
#include <QString>

struct CardBox;
struct CardObject;
class TraceLog;

// Where a quarter turn writes its trace lines (the Debug setting on), with
// the screen's twips per pixel that the lines give sizes in.
struct RotateTrace {
    TraceLog* Log = nullptr;
    double TwipsPerPixelX = vb::DesignTwipsPerPixel;
    double TwipsPerPixelY = vb::DesignTwipsPerPixel;
};

// Drawing into the box of a card object on the table.

// The two built-in card backs: "imgct" (sideways) and "imgcu" (upright).
struct CardBacks {
    QImage Sideways;
    QImage Upright;
};
CardBacks LoadCardBacks(const QString& appDir);

// Stretches the sideways back (Sideways -1) or the upright back (any other
// value) over the whole drawing area. The back covers the name, P/T and
// picture.
void DrawCardBack(CardBox& box, int sideways, const CardBacks& backs);

// Where a picture goes in the drawing area: layout 1 (a card on the table)
// w = drawing width - 4, h = w * 0.8, at (1, text height of "A"); any other
// layout w = drawing width - 10, h = w * 0.8, at (5, 5).
QRect CardPictureRect(const CardBox& box, int layout);

// Scales the picture file into CardPictureRect, whatever its proportions.
// Path comes back joined to the picture folder when it was relative (neither
// beginning with "\" or "/" nor having ":" as its second character). Nothing
// is drawn for an empty path, a missing file or one that is no picture;
// returns whether a picture was drawn.
bool DrawCardPicture(CardBox& box, QString& path, int layout, const QString& picturePath);

// Gives a card box a quarter turn: 90 (clockwise: upright to sideways) or -90
// (back). The outer size swaps and the drawing turns with it whole, so a turn
// and its reverse give back every pixel where it was; the P/T is printed again
// upright: bottom left of a sideways card, bottom right of an upright one.
// With a trace, writes the stages of the turn: "Rotate Bitmap", "Angle= ",
// "BmpSize= ", "cw= ", "ch= ", the new "Crd.Height= " and "Crd.Width= " in
// twips, "RePrint P/T", the P/T's place and colour when it has one, "done".
void RotateBitmap(CardBox& box, const CardObject& card, int angle, const RotateTrace* trace = nullptr);

// Where the P/T is printed in an outer size: upright x = width - text width
// - 3, sideways x = 1; y = height - text height of "A" - 1 (pixels of the
// drawing area).
QPoint PTPosition(const QSize& outer, const QString& pt);
