#pragma once
// The application object: an exception that escapes an event handler is shown with the
// standard exception display and the message loop goes on.
#include <QApplication>
#include <functional>

namespace plat {

class Application : public QApplication {
  public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs handler on the main thread when the process receives SIGTERM, SIGINT or SIGHUP.
void OnTerminationSignal(std::function<void()> handler);
// True once such a signal has arrived (set in the signal handler itself, so work that blocks
// the main thread, a transfer say, can see it and stop).
bool TerminationRequested();

} // namespace plat
