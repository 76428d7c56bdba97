// Keystroke and window commands: synthesised desktop keys, the main window to the front, and
// letting waiting window messages run.
#include "commands/CommandGroups.h"
#include "platform/text/Exception.h"

#include <QGuiApplication>
#include <QWidget>
#include <array>

namespace desktop = plat::desktop;

namespace {

constexpr int kShiftUHoldMs = 20;
constexpr int kKeyHoldMs = 100;

desktop::Desktop& DesktopOf(const CommandCall& call) {
    if (!call.owners.desktop)
        throw plat::Exception(QStringLiteral("no desktop"));
    return *call.owners.desktop;
}

// Runs a desktop call; a failure (no X11 display, say) is logged with the command's key and
// fails the command.
template <typename Action> void OnDesktop(CommandCall& call, const QString& key, Action action) {
    try {
        action(DesktopOf(call));
    } catch (const plat::Exception& e) {
        call.log(key + QStringLiteral(" Error: ") + e.message());
        throw;
    }
}

void SendChord(CommandCall& call, const QString& key, std::span<const unsigned long> keys, int holdMs) {
    OnDesktop(call, key, [&](desktop::Desktop& d) { d.SendKeyChord(keys, holdMs); });
}

} // namespace

void execScript009(CommandCall& call, const QString&) {
    static constexpr std::array<unsigned long, 2> keys{desktop::kKeyShift, desktop::kKeyU};
    SendChord(call, QStringLiteral("execScript009"), keys, kShiftUHoldMs);
}

void execScript011(CommandCall& call, const QString&) {
    static constexpr std::array<unsigned long, 1> keys{desktop::kKeyKeypadDecimal};
    SendChord(call, QStringLiteral("execScript011"), keys, kKeyHoldMs);
}

void execScript012(CommandCall& call, const QString&) {
    static constexpr std::array<unsigned long, 1> keys{desktop::kKeyBackSpace};
    SendChord(call, QStringLiteral("execScript012"), keys, kKeyHoldMs);
}

void execScript010(CommandCall& call, const QString&) {
    OnDesktop(call, QStringLiteral("execScript010"), [&](desktop::Desktop& d) {
        QWidget* window = call.owners.mainWindow;
        if (!window)
            throw plat::Exception(QStringLiteral("no main window"));
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            throw plat::Exception(QStringLiteral("the main window is a Wayland window, not an X11 one"));
        // Asking for the id creates the native window when there is none yet; a hidden or
        // minimised window stays where it is.
        d.ForceForegroundWindow(static_cast<desktop::WindowId>(window->winId()));
    });
}

void execScript006(CommandCall& call, const QString&) {
    call.pumpMessages();
}
