#pragma once

#include <QString>
#include <array>
#include <cstdint>

constexpr int FindFieldCount = 10;

// The Find dialog's remembered input, kept for the program's run: the value
// of each field box searchfield(0..9) (1 checked, 0 not), the two search
// texts (at most 60 characters each) and the caption of the AND/OR button.
// The initial value is the one of start-up: Name, Type and Text checked,
// both texts empty, "AND".
struct FindStateType {
    std::array<int16_t, FindFieldCount> FieldChecks{1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    QString Text1;
    QString Text2;
    QString AndOr = QStringLiteral("AND");

    bool operator==(const FindStateType&) const = default;
};
