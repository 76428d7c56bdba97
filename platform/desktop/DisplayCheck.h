#pragma once
// Whether the graphical platform can start, asked before the application object is built:
// without a display Qt's platform layer ends the process with an abort.
#include <QString>
#include <QStringList>

struct _XDisplay;

namespace plat::desktop {

// The platform plugins Qt tries, in order, for these command-line arguments and this
// environment: "-platform NAME", else QT_QPA_PLATFORM (a ";"-separated list), else the
// session's own (XDG_SESSION_TYPE) or xcb.
QStringList QtPlatformCandidates(const QStringList& arguments);

// Whether the plugin can start here: xcb needs an X display that opens (x11Display, else
// DISPLAY), wayland a compositor (WAYLAND_DISPLAY, or its default socket); offscreen, minimal
// and every other plugin need no display.
bool PlatformCanStart(const QString& candidate, const QString& x11Display = QString());

// True when one of the candidates can start ("-display NAME" names the X display).
bool DisplayAvailable(const QStringList& arguments);

// The same check, holding the X connection it opened until Close or its end: an X server that
// resets when its last client leaves (Xvfb, a display manager's) would otherwise reset between
// the check and the platform's own connection, which then waits on the reset.
class DisplayProbe {
  public:
    explicit DisplayProbe(const QStringList& arguments);
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    bool available() const { return available_; }
    // Lets the connection go, once the platform holds its own.
    void Close();

  private:
    ::_XDisplay* held_ = nullptr;
    bool available_ = false;
};

} // namespace plat::desktop
