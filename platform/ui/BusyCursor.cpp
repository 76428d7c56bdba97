/*
 * Shows a wait cursor and repaints windows while the main thread is blocked. BlockingCall ties
 * both to a cancel check, so painting happens only as often as the running call asks that check.
 */
#include "platform/ui/BusyCursor.h"

#include "platform/ui/PacedPainting.h"

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <chrono>

namespace plat {

namespace {

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application the cast gives null, and app->thread() is not reached.
    return qobject_cast<const QApplication*>(app) && QThread::currentThread() == app->thread();
}

} // namespace

BusyCursor::BusyCursor() {
    if (!OnGuiThread())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    set_ = true;
}

BusyCursor::~BusyCursor() {
    if (set_)
        QApplication::restoreOverrideCursor();
}

void PaintWhatChanged() {
    if (!OnGuiThread())
        return;
    // Layouts go first, so the painting that follows uses the new geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    // A paced window's frame ends on a timer, and no timer runs while the main thread is blocked.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (QObject* child : window->children()) {
            if (auto* paced = dynamic_cast<PacedPainting*>(child))
                paced->PaintHeldFrame();
        }
    }
}

BlockingCall::BlockingCall(std::function<bool()> cancelled) {
    using Clock = std::chrono::steady_clock;
    // The lambda is mutable because it keeps the time of the last painting between checks.
    check_ = [cancelled = std::move(cancelled), last = Clock::time_point()]() mutable {
        const Clock::time_point now = Clock::now();
        // After a painting at 0 ms, a check at 10 ms skips it and one at 17 ms paints; cancelled
        // is asked each time.
        if (now - last >= std::chrono::milliseconds(16)) {
            last = now;
            PaintWhatChanged();
        }
        return cancelled && cancelled();
    };
}

void RunBlockingCall(const std::function<bool()>& cancelled,
                     const std::function<void(const std::function<bool()>& check)>& call) {
    // A named local, so the cursor is restored even when call throws.
    const BlockingCall blocking(cancelled);
    call(blocking.Check());
}

} // namespace plat
