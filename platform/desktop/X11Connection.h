#pragma once
// One connection to the X11 display, and a trap for the protocol errors of the requests made
// while it is set. Not for use outside platform/desktop.
#include <QString>

#include <X11/Xlib.h>

namespace plat::desktop::detail {

class X11Connection {
  public:
    // Opens the display that DISPLAY names; throws plat::Exception when there is none.
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* get() const { return display_; }
    Window root() const { return DefaultRootWindow(display_); }
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

  private:
    Display* display_ = nullptr;
};

// While it lives, protocol errors (a window that vanished, a focus on an unmapped window) are
// counted instead of ending the program through Xlib's default handler.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Waits for the server to handle every request so far; true when none failed since the last call.
    bool Sync();

  private:
    Display* display_;
    XErrorHandler previous_;
    int errorsBefore_;
};

} // namespace plat::desktop::detail
