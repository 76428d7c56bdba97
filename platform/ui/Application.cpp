#include "platform/ui/Application.h"

#include "platform/text/Exception.h"
#include "platform/ui/MessageDialog.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception& e) {
        ShowExceptionMessage(e.message());
    } catch (const std::exception& e) {
        ShowExceptionMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowExceptionMessage(QString());
    }
    return false;
}

namespace {

int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_terminationRequested = 0;

void onSignal(int) {
    g_terminationRequested = 1;
    const char c = 1;
    // Only async-signal-safe work here: one byte into the pipe.
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

} // namespace

bool TerminationRequested() {
    return g_terminationRequested != 0;
}

void OnTerminationSignal(std::function<void()> handler) {
    if (g_signalPipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
            return;
        ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [h = std::move(handler)] {
        char buf[16];
        [[maybe_unused]] auto n = ::read(g_signalPipe[0], buf, sizeof buf);
        if (h)
            h();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    // The end of the desktop session sends SIGHUP: it closes in order too.
    ::sigaction(SIGHUP, &sa, nullptr);
}

} // namespace plat
