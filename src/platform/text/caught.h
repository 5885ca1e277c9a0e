#pragma once

#include <QString>
#include <functional>

// Failures that no user action reports (a clean-up after an error, a repaint,
// a best-effort close) are not dropped: they go to the program's trace file.
// The trace file registers itself as the sink while it is open; with tracing
// off, the line goes nowhere.
//
//     try { rs->Close(); } catch (...) { TraceCaught("closing the set"); }
//
// TraceCaught may be called only inside a catch block; it never throws.
void TraceCaught(const char* where) noexcept;

// Describes the exception being handled: "Error N: text" for an engine or
// runtime error, its text for any other exception. Only inside a catch block.
QString CaughtText() noexcept;

using TraceSink = std::function<void(const QString& line)>;
// Sets the sink, owned by `owner`; ClearTraceSink(owner) removes it only when
// it is still that owner's.
void SetTraceSink(const void* owner, TraceSink sink);
void ClearTraceSink(const void* owner);
