#pragma once
// A child process started directly (no shell) in a process group of its own, so that
// ending it also ends the processes it started. The child gets SIGKILL when the thread
// that started it ends (a crash or SIGKILL of this program included), so it never
// outlives us. The destructor ends and reaps it.
//
// With captureErrors the child's standard error goes to a pipe that a thread of ours
// reads line by line; WaitForErrorLine waits for a line of interest and wakes the
// moment it arrives. Without it the standard error goes to /dev/null.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program (searched on PATH when it holds no "/"). False with the
    // system's message in error when it cannot be started.
    bool Start(const QString& program, const QStringList& args, QString* error = nullptr,
               bool captureErrors = false);

    qint64 pid() const { return pid_; }
    bool Running();
    // Waits up to ms for the process to end by itself; true when it has ended.
    bool WaitForExit(int ms);
    // SIGTERM to the group, then SIGKILL after graceMs; reaps the process.
    void Terminate(int graceMs = 2000);

    // Waits up to ms for a line of the child's standard error that contains needle (the
    // lines seen so far count too); true with the line (without its line break). False
    // at once when the stream has ended or errors are not captured.
    bool WaitForErrorLine(const QByteArray& needle, int ms, QByteArray* line);
    // Ends the wait for a line now, and every later one at once (false); callable from any
    // thread.
    void EndErrorLineWaits();
    // The last line of the child's standard error kept so far; empty when none.
    QByteArray LastErrorLine();

  private:
    void ReadErrors(int fd, int stopFd);
    void StopErrorReader();

    qint64 pid_ = 0;
    bool reaped_ = false;

    std::thread errorReader_;
    int stopWrite_ = -1; // the pipe that wakes the reader to stop; closed after the join
    int stopRead_ = -1;
    std::mutex linesLock_;
    std::condition_variable linesChanged_;
    std::vector<QByteArray> lines_; // the first lines of the stream (bounded)
    bool errorsEnded_ = true;
    bool waitsEnded_ = false; // EndErrorLineWaits was called
};

// The first of the names that is an executable on PATH, or empty text.
QString FindOnPath(const QStringList& names);

} // namespace plat
