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
    cancel_ = 0;
}

bool QueryProgress::Continue()
{
    if (!started_.isValid())
        Begin();
    if (cancel_ != 0)
        return false;
    if (!shown_ && started_.elapsed() >= delayMs_) {
        ProgressBox& box = ui_.Progress();
        // A box already up belongs to the operation that runs the query.
        if (box.IsLoaded())
            return true;
        box.SetCancelFlag(&cancel_);
        box.Show(Text(), QStringLiteral("Cancel"), true, true);
        shown_ = true;
    }
    if (shown_ && (!pumped_.isValid() || pumped_.elapsed() >= kPumpMs)) {
        pumped_.start();
        ui_.DoEvents();
    }
    return cancel_ == 0;
}

void QueryProgress::End()
{
    if (shown_) {
        ProgressBox& box = ui_.Progress();
        box.SetCancelFlag(nullptr);
        box.Unload();
    }
    shown_ = false;
    started_.invalidate();
}
