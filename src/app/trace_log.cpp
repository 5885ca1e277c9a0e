#include "app/trace_log.h"

#include "app/app_dir.h"
#include "platform/text/caught.h"

TraceLog::~TraceLog()
{
    ClearTraceSink(this);
}

void TraceLog::Start(const QString& appDir, bool enabled)
{
    Stop();
    if (!enabled)
        return;
    if (!writer_.Open(AppPathWithSlash(appDir) + FileName(), TextFileWriter::Mode::Append))
        return;
    Write(QString(53, QChar(u'-')));
    Write(QStringLiteral("Starting"));
    SetTraceSink(this, [this](const QString& line) { Write(line); });
}

void TraceLog::Stop()
{
    ClearTraceSink(this);
    if (!writer_.IsOpen())
        return;
    Write(QStringLiteral("Shutting Down"));
    writer_.Close();
}

void TraceLog::Write(const QString& line)
{
    if (!writer_.IsOpen())
        return;
    writer_.WriteLine(line);
    writer_.Flush();
}

void TraceLog::WriteValue(const QString& name, const QString& value)
{
    Write(name + QStringLiteral("=") + value);
}

void TraceLog::WriteValue(const QString& name, long long value)
{
    WriteValue(name, QString::number(value));
}

void TraceLog::WriteError(int number, const QString& text)
{
    Write(QStringLiteral("Error %1: %2").arg(number).arg(text));
}

void TraceLog::WriteFailure(const QString& appDir, const QString& line)
{
    if (writer_.IsOpen()) {
        Write(line);
        return;
    }
    TextFileWriter once;
    if (appDir.isEmpty() || !once.Open(AppPathWithSlash(appDir) + FileName(), TextFileWriter::Mode::Append))
        return;
    once.WriteLine(line);
    once.Close();
}
