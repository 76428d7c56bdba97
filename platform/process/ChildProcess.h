#pragma once
// A child process started directly (no shell) in a process group of its own, so that
// ending it also ends the processes it started. The destructor ends and reaps it.
#include <QString>
#include <QStringList>

namespace plat {

class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program (searched on PATH when it holds no "/"). False with the
    // system's message in error when it cannot be started.
    bool Start(const QString& program, const QStringList& args, QString* error = nullptr);

    qint64 pid() const { return pid_; }
    bool Running();
    // Waits up to ms for the process to end by itself; true when it has ended.
    bool WaitForExit(int ms);
    // SIGTERM to the group, then SIGKILL after graceMs; reaps the process.
    void Terminate(int graceMs = 2000);

  private:
    qint64 pid_ = 0;
    bool reaped_ = false;
};

// The first of the names that is an executable on PATH, or empty text.
QString FindOnPath(const QStringList& names);

} // namespace plat
