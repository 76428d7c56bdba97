#include "platform/ui/PacedStatusBar.h"

#include "platform/ui/FrameTime.h"

#include <QStatusBar>

namespace plat {

PacedStatusBar::PacedStatusBar(QStatusBar* bar) : QObject(bar), bar_(bar) {
    frame_.setSingleShot(true);
    connect(&frame_, &QTimer::timeout, this, [this] { frameEnded(); });
}

void PacedStatusBar::Show(const QString& text) {
    if (frame_.isActive()) {
        // Within the frame of the last repaint: the text changes now, its painting waits.
        if (bar_->updatesEnabled())
            bar_->setUpdatesEnabled(false);
        bar_->showMessage(text);
        return;
    }
    bar_->showMessage(text);
    frame_.start(FrameMs(bar_));
}

void PacedStatusBar::frameEnded() {
    if (bar_->updatesEnabled())
        return;
    // Enabling updates repaints the bar once with the newest text; the next frame starts.
    bar_->setUpdatesEnabled(true);
    frame_.start(FrameMs(bar_));
}

} // namespace plat
