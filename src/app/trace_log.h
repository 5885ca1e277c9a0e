#pragma once

#include "platform/text/text_file_writer.h"

#include <QString>

// The trace file "Debug.Log" in the application folder, kept open while the
// program runs with tracing on. Start() opens it for appending and writes a
// line of 53 "-" and "Starting"; Stop() writes "Shutting Down" and closes it.
// Lines are written only while it is open; a failed open or write is ignored
// (tracing never makes the traced operation fail), and with tracing off no
// file is created, unless a failure escapes a command (WriteFailure).
//
// While open it is the sink of TraceCaught (platform/text/caught.h): failures
// that no user action reports are written here.
class TraceLog {
public:
    TraceLog() = default;
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    // Opens the file when enabled (the Debug setting is on).
    void Start(const QString& appDir, bool enabled);
    void Stop();
    bool IsOpen() const { return writer_.IsOpen(); }

    // A stage name or any line as it stands.
    void Write(const QString& line);
    // "name=value".
    void WriteValue(const QString& name, const QString& value);
    void WriteValue(const QString& name, long long value);
    // "Error N: text".
    void WriteError(int number, const QString& text);
    // A failure that escaped a command: written whether tracing is on or
    // not. With tracing off the file in appDir is opened for this line alone
    // (appending) and closed again; a failed write is ignored.
    void WriteFailure(const QString& appDir, const QString& line);

    static QString FileName() { return QStringLiteral("Debug.Log"); }

private:
    TextFileWriter writer_;
};
