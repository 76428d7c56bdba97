#pragma once
// Windows of other programs on the X11 desktop: finding a program's main window, bringing a
// window to the front and pressing keys. Every call opens its own connection to the display that
// DISPLAY names and throws plat::Exception when there is none (DISPLAY unset, a Wayland session
// without X11, a display that does not answer) or when the server lacks what the call needs.
#include <QtGlobal>

namespace plat::desktop {

using WindowId = unsigned long; // an X11 window; 0 = none

// The X11 keysym of F12.
inline constexpr unsigned long kKeyF12 = 0xFFC9;

// The first top-level window of the process (by _NET_WM_PID) that is visible (viewable, or
// iconified under a window manager) and has no owner (no WM_TRANSIENT_FOR, not override-redirect).
// The window manager's client list is searched when it has one, otherwise the window tree from
// the topmost window down. 0 when no window qualifies.
WindowId FindProcessWindow(qint64 pid);

// True when the window exists; false for 0.
bool IsWindow(WindowId window);

// Asks the window manager to activate the window (_NET_ACTIVE_WINDOW), raises it and gives it the
// keyboard focus (needed where no window manager runs). True when the server took the requests.
bool BringToFront(WindowId window);

// Presses and releases the key (an X11 keysym) through XTest, as the focused window receives real
// keys; the number of key events the server took (2 when both).
int SendKeyStroke(unsigned long keysym);

} // namespace plat::desktop
