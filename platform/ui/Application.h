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

// Runs handler on the main thread when the process receives SIGTERM, SIGINT or SIGHUP (once
// the message loop runs, also for a signal that came before), and for RequestTermination;
// installs the signals' catch (platform/process Termination).
void OnTerminationSignal(std::function<void()> handler);

} // namespace plat
