#include "platform/desktop/X11Connection.h"

#include "platform/text/Exception.h"

#include <cstdlib>

namespace plat::desktop::detail {
namespace {

int g_errors = 0; // protocol errors seen while a trap is set; main thread only

int CountError(Display*, XErrorEvent*) {
    ++g_errors;
    return 0;
}

} // namespace

X11Connection::X11Connection() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        throw plat::Exception(wayland && *wayland
                                  ? QStringLiteral("no X11 display: a Wayland session without X11 "
                                                   "(DISPLAY is not set)")
                                  : QStringLiteral("no X11 display: DISPLAY is not set"));
    }
    display_ = XOpenDisplay(name);
    if (!display_)
        throw plat::Exception(QStringLiteral("cannot open the X11 display ") + QString::fromLocal8Bit(name));
}

X11Connection::~X11Connection() {
    if (display_)
        XCloseDisplay(display_);
}

ErrorTrap::ErrorTrap(Display* display)
    : display_(display), previous_(XSetErrorHandler(CountError)), errorsBefore_(g_errors) {}

ErrorTrap::~ErrorTrap() {
    XSync(display_, False); // errors of our requests arrive while our handler is still set
    XSetErrorHandler(previous_);
}

bool ErrorTrap::Sync() {
    XSync(display_, False);
    const bool clean = g_errors == errorsBefore_;
    errorsBefore_ = g_errors;
    return clean;
}

} // namespace plat::desktop::detail
