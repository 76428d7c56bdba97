#pragma once
// The application object: an exception that escapes an event handler is shown with the
// standard exception display and the message loop goes on.
#include <QApplication>
#include <functional>
#include <thread>

namespace plat {

class Application : public QApplication {
  public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Catches SIGTERM, SIGINT and SIGHUP from now on: each raises the termination request. Needs
// no application object, so it is set before anything can wait; repeated calls do nothing.
void InstallTerminationSignals();
// Runs handler on the main thread when the process receives SIGTERM, SIGINT or SIGHUP (once
// the message loop runs, also for a signal that came before); installs the signals' catch.
void OnTerminationSignal(std::function<void()> handler);
// True once such a signal has arrived (set in the signal handler itself, so work that blocks
// the main thread, a transfer say, can see it and stop).
bool TerminationRequested();
// Raises the termination request as the signals do: the flag, the main-thread handler and
// every TerminationWatch. For callers that must end the program as a signal would.
void RequestTermination();
// A descriptor that becomes readable with the termination request and stays so (at once when
// it came before), for a wait outside the message loop to poll beside its own; never read or
// closed by its user. -1 when the system had none to give.
int TerminationDescriptor();

// Runs a handler on a thread of its own the moment the termination request arrives (at
// once when it came before), so work that blocks the main thread can be ended from outside
// it. The handler runs at most once; the watch's end wakes the thread and joins it, after
// the handler when that is running.
class TerminationWatch {
  public:
    explicit TerminationWatch(std::function<void()> onRequest);
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

  private:
    int stopFd_ = -1;
    std::thread thread_;
};

} // namespace plat
