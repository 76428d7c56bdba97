#pragma once
// The program's termination request: raised by SIGTERM, SIGINT and SIGHUP or by the program
// itself, never withdrawn, and seen by every wait (its flag, its descriptor, its watches).
#include <functional>
#include <thread>

namespace plat {

// Catches SIGTERM, SIGINT and SIGHUP from now on: each raises the termination request. Needs
// no application object, so it is set before anything can wait; repeated calls do nothing.
void InstallTerminationSignals();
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
// The descriptor that gets one byte for each request once the signals are caught, for the one
// reader that runs a handler on the main thread (it reads what it is woken for); -1 before
// InstallTerminationSignals or when the system had none to give.
int TerminationSignalDescriptor();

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
