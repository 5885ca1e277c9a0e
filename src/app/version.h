#pragma once

// The program's version record.
namespace appversion {
constexpr int Major = 7;
constexpr int Minor = 0;
constexpr int Revision = 2;
} // namespace appversion

class QString;
// "Version 7.0 (build 2)".
QString VersionLine();

// The product title: window captions, message boxes, the single-instance key.
inline constexpr const char* ProductTitle = "Quorvane";
