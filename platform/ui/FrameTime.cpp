/*
 * Turns a screen's refresh rate into whole milliseconds.
 */
#include "platform/ui/FrameTime.h"

#include <QScreen>
#include <QWidget>
#include <cmath>

namespace plat {

int FrameMs(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    const double rate = screen ? screen->refreshRate() : 0;
    // 60 Hz gives 16.67, so 17.
    return rate >= 1 ? int(std::ceil(1000.0 / rate)) : 16;
}

} // namespace plat
