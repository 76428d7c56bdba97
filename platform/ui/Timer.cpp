/*
 * Wraps a repeating QTimer so that both setters store their value and leave starting or stopping
 * to one shared step.
 */
#include "platform/ui/Timer.h"

namespace plat {

Timer::Timer(QObject* parent, int interval, bool enabled)
    : QObject(parent), interval_(interval), enabled_(enabled) {
    timer_.setSingleShot(false);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        if (onTimer)
            onTimer();
    });
    update();
}

void Timer::setInterval(int ms) {
    if (ms == interval_)
        return;
    interval_ = ms;
    update();
}

void Timer::setEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    update();
}

// Stopping first means a disabled timer or a non-positive interval simply stays stopped.
void Timer::update() {
    timer_.stop();
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
}

} // namespace plat
