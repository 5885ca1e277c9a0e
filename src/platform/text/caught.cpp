#include "platform/text/caught.h"

#include "platform/text/vb_error.h"

#include <exception>

namespace {

struct Sink {
    const void* owner = nullptr;
    TraceSink write;
};

Sink& sink()
{
    static Sink s;
    return s;
}

} // namespace

QString CaughtText() noexcept
{
    try {
        try {
            throw;
        } catch (const VbError& e) {
            return QStringLiteral("Error %1: %2").arg(e.number()).arg(e.description());
        } catch (const std::exception& e) {
            return QString::fromLocal8Bit(e.what());
        } catch (...) {
            return QStringLiteral("unknown failure");
        }
    } catch (...) {
        return {};
    }
}

void TraceCaught(const char* where) noexcept
{
    try {
        const QString text = CaughtText();
        Sink& s = sink();
        if (s.write)
            s.write(QString::fromLatin1(where) + QStringLiteral(" failed: ") + text);
    } catch (...) {
        // Tracing never makes the traced operation fail.
        return;
    }
}

void SetTraceSink(const void* owner, TraceSink write)
{
    sink() = Sink{owner, std::move(write)};
}

void ClearTraceSink(const void* owner)
{
    if (sink().owner == owner)
        sink() = Sink{};
}
