#include "platform/desktop/Desktop.h"
#include "platform/desktop/X11Connection.h"

namespace plat::desktop {
namespace {

bool Activate(const detail::X11Connection& x, Window window) {
    detail::ErrorTrap trap(x.get());
    Display* d = x.get();

    // A window manager activates the window on this request (source 2: a pager, which window
    // managers obey without focus-stealing checks).
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x.atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    XSendEvent(d, x.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);

    // Without a window manager nobody answers that request: raise and focus the window directly.
    XRaiseWindow(d, window);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, window, &attributes) && attributes.map_state == IsViewable)
        XSetInputFocus(d, window, RevertToParent, CurrentTime);
    return trap.Sync();
}

} // namespace

bool BringToFront(WindowId window) {
    if (window == 0)
        return false;
    const detail::X11Connection x;
    return Activate(x, window);
}

bool ForceForegroundWindow(WindowId window) {
    if (window == 0)
        return false;
    const detail::X11Connection x;
    {
        // A window manager would map a hidden window and restore a minimised one on activation.
        detail::ErrorTrap trap(x.get());
        XWindowAttributes attributes{};
        const bool found = XGetWindowAttributes(x.get(), window, &attributes) != 0;
        if (!trap.Sync() || !found || attributes.map_state != IsViewable)
            return false;
    }
    return Activate(x, window);
}

} // namespace plat::desktop
