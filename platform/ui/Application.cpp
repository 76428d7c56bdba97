/*
 * Wraps event delivery so that exceptions end in a message, and ties a termination descriptor to a
 * callback through a socket notifier on the event loop.
 */
#include "platform/ui/Application.h"

#include "platform/process/Termination.h"
#include "platform/text/Exception.h"
#include "platform/ui/MessageDialog.h"

#include <QSocketNotifier>
#include <unistd.h>

namespace plat {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception& e) {
        // Must precede the std::exception handler, the base class, which would otherwise catch
        // these too.
        ShowExceptionMessage(e.message());
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowExceptionMessage(QString());
    }
    return false;
}

void OnTerminationSignal(std::function<void()> handler) {
    InstallTerminationSignals();
    const int fd = TerminationSignalDescriptor();
    if (fd < 0)
        return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [fd, h = std::move(handler)] {
        char buf[16];
        // Takes up to 16 waiting bytes, so one handler call can answer several signals; unread
        // bytes would activate the notifier again.
        [[maybe_unused]] auto n = ::read(fd, buf, sizeof buf);
        if (h)
            h();
    });
}

} // namespace plat
