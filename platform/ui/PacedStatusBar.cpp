#include "platform/ui/PacedStatusBar.h"

#include <QScreen>
#include <QStatusBar>
#include <cmath>

namespace plat {

namespace {

int frameMs(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    const double rate = screen ? screen->refreshRate() : 0;
    return rate >= 1 ? int(std::ceil(1000.0 / rate)) : 16;
}

} // namespace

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
    frame_.start(frameMs(bar_));
}

void PacedStatusBar::frameEnded() {
    if (bar_->updatesEnabled())
        return;
    // Enabling updates repaints the bar once with the newest text; the next frame starts.
    bar_->setUpdatesEnabled(true);
    frame_.start(frameMs(bar_));
}

} // namespace plat
