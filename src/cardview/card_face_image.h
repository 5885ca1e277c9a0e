#pragma once

#include "cardview/view_card_data.h"

#include <QImage>
#include <QSize>

// The drawn card face of a built card as one picture: the frame, the art,
// the name, the cost (circles in the card's colour under the symbols), the
// type line, the rules and flavour text (its rich text), power and
// toughness, the artist credit and the edition symbol; a full-card scan or a
// split-card picture covers the whole face when the card has one. Positions
// follow the card view's face, scaled to the size asked for. Needs a
// QGuiApplication (fonts).
QImage DrawCardFace(const ViewCardData& data, const QSize& size, bool symbolFontInstalled);
