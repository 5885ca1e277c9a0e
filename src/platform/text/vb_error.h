#pragma once

#include <QString>
#include <stdexcept>

// An error with the engine's or runtime's number and text, as the program's
// error handlers report it: "Error " & number & ": " & text.
class VbError : public std::runtime_error {
public:
    VbError(int number, const QString& description)
        : std::runtime_error(description.toStdString()), number_(number), description_(description)
    {
    }

    int number() const { return number_; }
    const QString& description() const { return description_; }

private:
    int number_;
    QString description_;
};

namespace vberr {
constexpr int Overflow = 6;
constexpr int TypeMismatch = 13;
} // namespace vberr
