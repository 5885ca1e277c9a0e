#include "platform/ui/query_progress.h"

#include "platform/ui/progress_box.h"
#include "platform/ui/ui_services.h"

namespace {
// The progress box's loop runs at most this often while a query runs.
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
    borrowed_ = false;
    cancelled_ = false;
}

bool QueryProgress::Continue()
{
    if (!started_.isValid())
        Begin();
    if (cancelled_)
        return false;
    ProgressBox& box = ui_.Progress();
    // Only a query of a command the box runs can show it: elsewhere nothing
    // would paint it or take its Cancel.
    if (!box.CanStep())
        return true;
    if (!shown_ && !borrowed_ && started_.elapsed() >= delayMs_) {
        if (box.IsLoaded()) {
            // A box already up belongs to the operation that runs the query:
            // it stays as it is, and its Cancel stops the query too.
            borrowed_ = true;
        } else {
            box.Show(Text(), QStringLiteral("Cancel"), true, true);
            shown_ = true;
        }
    }
    if (!shown_ && !borrowed_)
        return true;
    if (!pumped_.isValid() || pumped_.elapsed() >= kPumpMs) {
        pumped_.start();
        box.Step();
    }
    // Cancel is read from the box only while the query runs under it.
    if (box.CancelPressed())
        cancelled_ = true;
    return !cancelled_;
}

void QueryProgress::End()
{
    if (shown_)
        ui_.Progress().Unload();
    shown_ = false;
    borrowed_ = false;
    started_.invalidate();
}
