/*
 * Finds out whether one of the platform plugins Qt would choose can reach its display, without
 * starting Qt's GUI. The candidates come from the command line, then QT_QPA_PLATFORM, then the
 * session type, and DisplayProbe tries them in order until one can start. An X11 connection opened
 * by the probe stays open until Close or the destructor.
 */
#include "platform/desktop/DisplayCheck.h"

#include <QDir>
#include <QFileInfo>
#include <X11/Xlib.h>

namespace plat::desktop {

namespace {

QString environment(const char* name) {
    return qEnvironmentVariable(name);
}

// What Qt takes when neither the command line nor QT_QPA_PLATFORM names a plugin.
QString sessionDefault() {
    const QString session = environment("XDG_SESSION_TYPE");
    if (session == QLatin1String("wayland")) {
        // Joined so that one search finds "gnome" in either variable.
        const QString desktops = environment("XDG_CURRENT_DESKTOP") + environment("XDG_SESSION_DESKTOP");
        if (!desktops.contains(QLatin1String("gnome"), Qt::CaseInsensitive))
            return QStringLiteral("wayland;xcb");
    }
    return QStringLiteral("xcb");
}

// The display's connection, or null when it does not open.
Display* openX11Display(const QString& x11Display) {
    // The command line's display wins over DISPLAY. The caller owns the returned connection and
    // must close it.
    const QByteArray name = x11Display.isEmpty() ? qgetenv("DISPLAY") : x11Display.toLocal8Bit();
    if (name.isEmpty())
        return nullptr;
    return XOpenDisplay(name.constData());
}

bool x11DisplayOpens(const QString& x11Display) {
    Display* display = openX11Display(x11Display);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

// Looks only for the socket file and does not connect. A relative name such as "wayland-0" is
// sought under XDG_RUNTIME_DIR; an absolute path is used as it stands.
bool waylandCompositorThere() {
    QString socket = environment("WAYLAND_DISPLAY");
    if (socket.isEmpty())
        socket = QStringLiteral("wayland-0");
    if (QDir::isAbsolutePath(socket))
        return QFileInfo::exists(socket);
    const QString runtime = environment("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QLatin1Char('/') + socket);
}

// The value of the last "-name VALUE" (or "--name VALUE") of the command line; empty when none.
QString optionValue(const QStringList& arguments, QLatin1String name) {
    QString value;
    // Starts after the program name and stops before the last argument, so an option without a
    // value is ignored. The loop runs on after a match: "-platform xcb --platform wayland" gives
    // "wayland".
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a.startsWith(QLatin1Char('-')) &&
            QStringView(a).mid(a.startsWith(QLatin1String("--")) ? 2 : 1) == name)
            value = arguments[i + 1];
    }
    return value;
}

} // namespace

QStringList QtPlatformCandidates(const QStringList& arguments) {
    QString names = optionValue(arguments, QLatin1String("platform"));
    if (names.isEmpty())
        names = environment("QT_QPA_PLATFORM");
    if (names.isEmpty())
        names = sessionDefault();
    return names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool PlatformCanStart(const QString& candidate, const QString& x11Display) {
    // A plugin's own options follow its name after a colon.
    const QString name = candidate.section(QLatin1Char(':'), 0, 0).trimmed();
    if (name == QLatin1String("xcb"))
        return x11DisplayOpens(x11Display);
    if (name.startsWith(QLatin1String("wayland")))
        return waylandCompositorThere();
    // Plugins such as "offscreen" need no display server, so other names are taken as able to
    // start.
    return true;
}

bool DisplayAvailable(const QStringList& arguments) {
    // The temporary probe closes its connection when this statement ends.
    return DisplayProbe(arguments).available();
}

DisplayProbe::DisplayProbe(const QStringList& arguments) {
    const QStringList candidates = QtPlatformCandidates(arguments);
    const QString x11Display = optionValue(arguments, QLatin1String("display"));
    // With no candidate to test, the display counts as available.
    available_ = candidates.isEmpty();
    for (const QString& candidate : candidates) {
        if (candidate.section(QLatin1Char(':'), 0, 0).trimmed() == QLatin1String("xcb")) {
            // Opened here and not through PlatformCanStart, which would close the connection
            // again. The loop stops once it opens, so at most one is held.
            held_ = openX11Display(x11Display);
            available_ = held_ != nullptr;
        } else {
            available_ = PlatformCanStart(candidate, x11Display);
        }
        if (available_)
            break;
    }
}

DisplayProbe::~DisplayProbe() {
    Close();
}

void DisplayProbe::Close() {
    if (held_)
        XCloseDisplay(held_);
    // Cleared so that the destructor does not close it again after an explicit Close.
    held_ = nullptr;
}

} // namespace plat::desktop
