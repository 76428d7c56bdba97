#pragma once
// Windows of other programs on the X11 desktop: finding a program's main window, bringing a
// window to the front and pressing keys. Every call opens its own connection to the display that
// DISPLAY names and throws plat::Exception when there is none (DISPLAY unset, a Wayland session
// without X11, a display that does not answer) or when the server lacks what the call needs.
#include <QtGlobal>
#include <span>

namespace plat::desktop {

using WindowId = unsigned long; // an X11 window; 0 = none

// X11 keysyms of the keys the program presses.
inline constexpr unsigned long kKeyF12 = 0xFFC9;
inline constexpr unsigned long kKeyShift = 0xFFE1; // the left Shift key
inline constexpr unsigned long kKeyU = 0x0055;
inline constexpr unsigned long kKeyKeypadDecimal = 0xFFAE;
inline constexpr unsigned long kKeyBackSpace = 0xFF08;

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

// Brings the window to the front as BringToFront does, but only when it is shown: a hidden or
// minimised window stays as it is (false).
bool ForceForegroundWindow(WindowId window);

// Presses and releases the key (an X11 keysym) through XTest, as the focused window receives real
// keys; the number of key events the server took (2 when both).
int SendKeyStroke(unsigned long keysym);

// Presses the keys (X11 keysyms) in the order given, holds them holdMs and releases them in the
// reverse order, through XTest, to whichever window has the keyboard focus. A keypad key that
// gives its keysym only with Num Lock on is pressed with Num Lock locked for the chord. Each
// event reaches the server before the next step. Throws when a key is missing from the keyboard
// map or the server refuses an event.
void SendKeyChord(std::span<const unsigned long> keysyms, int holdMs);

// The calls above as one object, for owners that are handed the desktop; tests put their own
// in its place.
class Desktop {
  public:
    virtual ~Desktop() = default;
    virtual void SendKeyChord(std::span<const unsigned long> keysyms, int holdMs) {
        desktop::SendKeyChord(keysyms, holdMs);
    }
    virtual bool ForceForegroundWindow(WindowId window) { return desktop::ForceForegroundWindow(window); }
};

} // namespace plat::desktop
