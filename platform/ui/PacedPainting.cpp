#include "platform/ui/PacedPainting.h"

#include "platform/ui/FrameTime.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace plat {

PacedPainting::PacedPainting(QWidget* window) : QObject(window), window_(window) {
    frame_.setSingleShot(true);
    connect(&frame_, &QTimer::timeout, this, [this] { frameEnded(); });
    window_->installEventFilter(this);
}

bool PacedPainting::eventFilter(QObject* watched, QEvent* event) {
    // The widgets' repaint requests reach the window as one update request; it is held until
    // the frame ends, and whatever changes meanwhile is painted with it.
    if (watched != window_ || event->type() != QEvent::UpdateRequest || painting_)
        return QObject::eventFilter(watched, event);
    if (!frame_.isActive())
        frame_.start(FrameMs(window_));
    return true;
}

void PacedPainting::PaintHeldFrame() {
    if (!frame_.isActive())
        return;
    frame_.stop();
    frameEnded();
}

void PacedPainting::frameEnded() {
    QEvent request(QEvent::UpdateRequest);
    painting_ = true;
    QCoreApplication::sendEvent(window_, &request);
    painting_ = false;
}

} // namespace plat
