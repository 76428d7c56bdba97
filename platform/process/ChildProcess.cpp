/*
 * Runs a program as a child by fork and execve, tells when it has ended, and ends it together with
 * its process group. Start learns of an exec failure through a close-on-exec pipe, so the caller
 * hears of it before Start returns. With captured errors a reader thread cuts the child's standard
 * error into lines, shared with the waiting callers under linesLock_ and announced through
 * linesChanged_. The process state (pid_, reaped_) has no lock, so the methods that start, query
 * or end the child must not run at the same time. Terminate is the common way down, called before
 * each new start and by the destructor.
 */
#include "platform/process/ChildProcess.h"

#include "platform/text/Text.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

namespace {

// Lines past this count are still read and then dropped: a reader that stopped reading would leave
// the child blocked on a full pipe.
constexpr std::size_t kMaxKeptLines = 200;
constexpr int kMaxLineBytes = 4096;

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    // The -1 makes a second call on the same variable do nothing, instead of closing a number the
    // system has since given to another file.
    fd = -1;
}

// Only async-signal-safe calls from here on: the child of a threaded program.
[[noreturn]] void execChild(const char* path, char* const* argv, pid_t parent, int errFd, int reportFd) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone before the death signal was armed.
    if (::getppid() != parent)
        ::_exit(127);
    // execve resets caught signals by itself but leaves ignored ones ignored, so a SIGPIPE ignored
    // here would stay ignored in the new program.
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
        ::sigaction(s, &sa, nullptr);
    // The signal mask survives execve as well: a SIGTERM blocked in the calling thread would stay
    // blocked in the program, and the polite stage of Terminate would have no effect.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The child reads nothing and writes its chatter nowhere but the pipe: none of our
    // files can become its standard streams.
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    ::dup2(errFd >= 0 ? errFd : devNull, 2);
    ::execve(path, argv, environ);
    // Reached only when execve failed. On success the close-on-exec flag closes the report pipe
    // and the parent reads end of file instead of an errno.
    const int e = errno;
    [[maybe_unused]] auto n = ::write(reportFd, &e, sizeof e);
    ::_exit(127);
}

} // namespace

ChildProcess::~ChildProcess() {
    Terminate();
}

bool ChildProcess::Start(const QString& program, const QStringList& args, QString* error,
                         bool captureErrors) {
    // The old reader thread must be joined before errorReader_ is assigned again, since assigning
    // to a joinable std::thread ends the whole program.
    Terminate();
    pid_ = 0;
    reaped_ = false;
    // The PATH search happens here: the child may only call async-signal-safe functions.
    const QString path =
        program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        if (error)
            *error = ErrnoText(ENOENT);
        return false;
    }
    // Built before the fork, because the child may not allocate. argv points into the buffers of
    // storage, so storage must be complete first and outlive the fork. The program sees the name
    // the caller gave: "ls" with "-l" gives {"ls", "-l", nullptr}, whatever path was found.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const QByteArray pathBytes = QFile::encodeName(path);

    int report[2] = {-1, -1}; // carries the exec failure's errno to us
    int errPipe[2] = {-1, -1};
    int stopPipe[2] = {-1, -1};
    // Usable at every stage below, since descriptors not yet opened are -1 and closeFd skips them.
    // The errno arrives by value, before the closes can change it.
    auto fail = [&](int e) {
        closeFd(report[0]);
        closeFd(report[1]);
        closeFd(errPipe[0]);
        closeFd(errPipe[1]);
        closeFd(stopPipe[0]);
        closeFd(stopPipe[1]);
        if (error)
            *error = ErrnoText(e);
        return false;
    };
    if (::pipe2(report, O_CLOEXEC) != 0)
        return fail(errno);
    if (captureErrors && (::pipe2(errPipe, O_CLOEXEC) != 0 || ::pipe2(stopPipe, O_CLOEXEC) != 0))
        return fail(errno);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        return fail(errno);
    if (pid == 0)
        execChild(pathBytes.constData(), argv.data(), parent, errPipe[1], report[1]);
    // Either side may set the group first; both make it the child's own.
    ::setpgid(pid, pid);
    // Our copies of the write ends must go before the read: while one is open here, neither the
    // report nor the error stream can reach its end.
    closeFd(report[1]);
    closeFd(errPipe[1]);
    int childErrno = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &childErrno, sizeof childErrno);
    } while (n < 0 && errno == EINTR);
    closeFd(report[0]);
    // A whole errno means that the exec failed and the child is exiting, so it is reaped at once
    // and pid_ stays 0.
    if (n == ssize_t(sizeof childErrno)) {
        ::waitpid(pid, nullptr, 0);
        return fail(childErrno);
    }
    pid_ = pid;
    if (captureErrors) {
        {
            // Reset before the reader starts, or a WaitForErrorLine straight after Start would
            // find errorsEnded_ still true and give up. waitsEnded_ is left alone, so an
            // EndErrorLineWaits outlasts a restart.
            std::lock_guard lock(linesLock_);
            lines_.clear();
            errorsEnded_ = false;
        }
        stopWrite_ = stopPipe[1];
        stopRead_ = stopPipe[0];
        // The reader owns the read end of the error pipe and closes it itself; both ends of the
        // stop pipe stay with the object.
        errorReader_ = std::thread(&ChildProcess::ReadErrors, this, errPipe[0], stopPipe[0]);
    }
    return true;
}

// Runs on errorReader_ until the stream ends, a call fails or the stop pipe wakes it. The end of
// the child alone is not enough: a process it started may still hold the error pipe open.
void ChildProcess::ReadErrors(int fd, int stopFd) {
    QByteArray pending;
    char buf[4096];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents)
            break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buf, n);
        // Taken only after the read, so waiting callers are not held up while the child is silent.
        // An unfinished line stays in pending: "ab\ncd" gives "ab" now, and "cd" waits for its
        // line break.
        std::lock_guard lock(linesLock_);
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            QByteArray line = pending.left(nl);
            pending.remove(0, nl + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            if (lines_.size() < kMaxKeptLines)
                lines_.push_back(line.left(kMaxLineBytes));
        }
        // A line that never ends is kept only up to the cap.
        if (pending.size() > kMaxLineBytes)
            pending.truncate(kMaxLineBytes);
        linesChanged_.notify_all();
    }
    ::close(fd);
    std::lock_guard lock(linesLock_);
    errorsEnded_ = true;
    linesChanged_.notify_all();
}

bool ChildProcess::WaitForErrorLine(const QByteArray& needle, int ms, QByteArray* line) {
    std::unique_lock lock(linesLock_);
    std::size_t seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // seen carries over between wake-ups, so each line is searched once. The scan comes before
        // the test of the end flags, so a line that arrived just before the stream ended is still
        // found.
        for (; seen < lines_.size(); ++seen) {
            if (lines_[seen].contains(needle)) {
                if (line)
                    *line = lines_[seen];
                return true;
            }
        }
        if (errorsEnded_ || waitsEnded_)
            return false;
        // Lines may have arrived together with the timeout; then seen is behind and one more scan
        // follows.
        if (linesChanged_.wait_until(lock, deadline) == std::cv_status::timeout && seen == lines_.size())
            return false;
    }
}

void ChildProcess::EndErrorLineWaits() {
    {
        // Set under the lock, so a waiter between its test of the flag and its sleep cannot miss
        // the wake-up.
        std::lock_guard lock(linesLock_);
        waitsEnded_ = true;
    }
    linesChanged_.notify_all();
}

QByteArray ChildProcess::LastErrorLine() {
    std::lock_guard lock(linesLock_);
    return lines_.empty() ? QByteArray() : lines_.back();
}

void ChildProcess::StopErrorReader() {
    // The order is wake, join, close: the reader polls stopRead_ until it is joined. Without a
    // reader every step does nothing.
    if (stopWrite_ >= 0) {
        const char c = 1;
        [[maybe_unused]] auto n = ::write(stopWrite_, &c, 1);
    }
    if (errorReader_.joinable())
        errorReader_.join();
    closeFd(stopWrite_);
    closeFd(stopRead_);
}

bool ChildProcess::Running() {
    if (pid_ <= 0 || reaped_)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_t(pid_), &status, WNOHANG);
    // ECHILD means there is no such child left to wait for, which counts as ended. Once reaped_ is
    // set the pid is not waited for again, but pid_ stays for the group kill in Terminate.
    if (r == pid_t(pid_) || (r < 0 && errno == ECHILD)) {
        reaped_ = true;
        return false;
    }
    return true;
}

bool ChildProcess::WaitForExit(int ms) {
    if (!Running())
        return true;
    // A process descriptor becomes readable the moment the process ends.
    const int pidFd = int(::syscall(SYS_pidfd_open, pid_t(pid_), 0));
    if (pidFd >= 0) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // Recomputed after each interruption: with ms 1000 and a signal after 300 ms, the next
            // poll waits 700.
            const int left = ms - int(clock.elapsed());
            pollfd p{pidFd, POLLIN, 0};
            const int r = ::poll(&p, 1, left > 0 ? left : 0);
            if (r < 0 && errno == EINTR)
                continue;
            break;
        }
        ::close(pidFd);
        // The descriptor only reports the end; Running does the reaping.
        return !Running();
    }
    // Fallback for when no process descriptor could be had, checking every 20 ms. With ms 50 it
    // checks at about 0, 20, 40 and 60 ms and then gives up.
    for (int waited = 0;; waited += 20) {
        if (!Running())
            return true;
        if (waited >= ms)
            return false;
        QThread::msleep(20);
    }
}

void ChildProcess::Terminate(int graceMs) {
    if (pid_ > 0) {
        // A negative pid addresses the whole group; the second signal reaches the child even if it
        // has moved to another group.
        if (Running()) {
            ::kill(-pid_t(pid_), SIGTERM);
            ::kill(pid_t(pid_), SIGTERM);
            if (!WaitForExit(graceMs)) {
                ::kill(-pid_t(pid_), SIGKILL);
                ::kill(pid_t(pid_), SIGKILL);
                WaitForExit(5000);
            }
        }
        // Whatever the group still holds ends with its leader.
        ::kill(-pid_t(pid_), SIGKILL);
        pid_ = 0;
    }
    // Comes last, so what the child writes during its grace period is still collected.
    StopErrorReader();
}

QString FindOnPath(const QStringList& names) {
    // The order of names is the order of preference: the first one found wins, even if later ones
    // exist too.
    for (const QString& n : names) {
        const QString found = QStandardPaths::findExecutable(n);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace plat
