#include "platform/ui/query_progress.h"

#include "platform/ui/progress_box.h"
#include "platform/ui/ui_services.h"

namespace {
// The window system runs at most this often while a query runs.
constexpr int kPumpMs = 40;
} // namespace

QueryProgress::QueryProgress(UiServices& ui, int delayMs) : ui_(ui), delayMs_(delayMs) {}

QString QueryProgress::Text()
{
    return QStringLiteral("Running the query...");
}

void QueryProgress::Begin()
{
    started_.start();
    pumped_.invalidate();
    shown_ = false;
    cancelled_ = false;
}

bool QueryProgress::Continue()
{
    if (!started_.isValid())
        Begin();
    if (cancelled_)
        return false;
    if (!shown_ && started_.elapsed() >= delayMs_) {
        ProgressBox& box = ui_.Progress();
        // A box already up belongs to the operation that runs the query.
        if (box.IsLoaded())
            return true;
        box.Show(Text(), QStringLiteral("Cancel"), true, true);
        shown_ = true;
    }
    if (shown_ && (!pumped_.isValid() || pumped_.elapsed() >= kPumpMs)) {
        pumped_.start();
        ui_.DoEvents();
    }
    // Cancel is read from the box only while this watch has it shown.
    if (shown_ && ui_.Progress().CancelPressed())
        cancelled_ = true;
    return !cancelled_;
}

void QueryProgress::End()
{
    if (shown_)
        ui_.Progress().Unload();
    shown_ = false;
    started_.invalidate();
}
