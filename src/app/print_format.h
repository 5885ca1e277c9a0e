#pragma once

#include "app/database_kinds.h"
#include <QString>
#include <array>
#include <cstdint>

// The print formats of the four database kinds in one record. Every member is
// indexed by kind 1..4 (index 0 unused); the per-field members also by field
// slot 0..17.
struct PrintFormatType {
    static constexpr int Kinds = 5;
    static constexpr int Slots = 18;
    static constexpr int FontNameWidth = 64;
    static constexpr int FieldNameWidth = 16;

    std::array<int16_t, Kinds> FieldCount{};  // slots in use
    std::array<QString, Kinds> FontName;      // fixed width 64, blank-padded
    std::array<int16_t, Kinds> FontSize{};    // points
    std::array<QString, Kinds> Orientation;   // one character: "P" or "L"
    std::array<int16_t, Kinds> Columns{};     // list columns on a page
    std::array<int16_t, Kinds> UseFormat{};   // 2 custom format, 1 built-in, 0 cancelled
    std::array<std::array<QString, Slots>, Kinds> FieldName;       // fixed width 16
    std::array<std::array<int16_t, Slots>, Kinds> AsciiTabStop{};  // columns in a text printout
    std::array<std::array<int16_t, Slots>, Kinds> FieldLength{};   // printed width, 1/300 inch
    std::array<std::array<int16_t, Slots>, Kinds> Visible{};       // not 0: printed
};

// A text held at a fixed width: padded with blanks, or cut.
QString FixedText(const QString& text, int width);

// Puts the built-in print format of `Kind` (1..4) into `Format`: the field
// count, every field slot (slots beyond the kind's fields are cleared), font
// "Arial" at 8 points, orientation "P" and the column count. UseFormat and the
// other kinds' entries are not touched; any other Kind changes nothing.
void SetDefaultPrintFormat(DatabaseKind Kind, PrintFormatType& Format);
