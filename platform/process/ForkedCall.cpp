#include "platform/process/ForkedCall.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr qint64 kReadBytes = 1 << 20;

QString SystemMessage(const char* what, int error) {
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() { Close(); }
    void Close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// The child process: killed and reaped at the end of the scope unless it was reaped before.
class Child {
  public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Reap();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits for its end (the answer's end tells it is ending) and gives its status.
    int Reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_;
};

[[noreturn]] void RunChild(const std::function<int(int)>& work, int answerFd, pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone before the death signal was armed.
    if (::getppid() != parent)
        ::_exit(127);
    // The parent's handlers of these signals write to descriptors the child shares with it: a
    // signal to the child must end the child, not look like one to the parent.
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        ::sigaction(s, &sa, nullptr);
    int code = 126;
    try {
        code = work(answerFd);
    } catch (...) {
        // Nothing unwinds past this frame: above it lies the parent's stack.
    }
    ::_exit(code);
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::clamp<long long>(left.count(), 0, INT_MAX));
}

// Takes what is readable; false at the answer's end or on a read error (in end).
bool TakeAnswerPart(int fd, qint64 maxBytes, QByteArray& answer, ForkedCallEnd& end) {
    const qint64 have = answer.size();
    // One byte past the cap tells that the answer is too large.
    const qint64 room = std::min(kReadBytes, maxBytes + 1 - have);
    if (answer.capacity() < have + room)
        answer.reserve(std::max<qint64>(have + room, 2 * answer.capacity()));
    answer.resize(have + room);
    const ssize_t got = ::read(fd, answer.data() + have, std::size_t(room));
    const int error = errno;
    answer.resize(have + std::max<ssize_t>(got, 0));
    if (got < 0 && error == EINTR)
        return true;
    if (got < 0) {
        errno = error;
        end = ForkedCallEnd::Failed;
        return false;
    }
    if (got == 0) {
        end = ForkedCallEnd::Answered;
        return false;
    }
    if (answer.size() > maxBytes) {
        end = ForkedCallEnd::TooLarge;
        return false;
    }
    return true;
}

// One wait for the answer, the deadline and the stop descriptor together, then what arrived.
ForkedCallEnd ReadAnswer(int fd, const ForkedCallLimits& limits, QByteArray& answer) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {limits.stopFd, POLLIN, 0}};
    const nfds_t count = limits.stopFd >= 0 ? 2 : 1;
    for (;;) {
        const int ms = MillisecondsLeft(limits.deadline);
        if (ms == 0)
            return ForkedCallEnd::TimedOut;
        const int ready = ::poll(fds, count, ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return ForkedCallEnd::Failed;
        if (count == 2 && fds[1].revents != 0)
            return ForkedCallEnd::Stopped;
        if (fds[0].revents == 0)
            continue;
        ForkedCallEnd end = ForkedCallEnd::Failed;
        if (!TakeAnswerPart(fd, limits.maxAnswerBytes, answer, end))
            return end;
    }
}

QString EndOfChild(int status) {
    if (WIFSIGNALED(status))
        return QStringLiteral("signal %1 (%2)")
            .arg(WTERMSIG(status))
            .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    return QStringLiteral("exit code %1").arg(WEXITSTATUS(status));
}

} // namespace

bool WriteAll(int fd, const void* data, qint64 size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, next, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        next += n;
        size -= n;
    }
    return true;
}

ForkedCallResult RunForked(const std::function<int(int answerFd)>& work, const ForkedCallLimits& limits) {
    ForkedCallResult result;
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        result.failure = SystemMessage("pipe", errno);
        return result;
    }
    Descriptor readEnd{ends[0]};
    Descriptor writeEnd{ends[1]};
    // Fewer wake-ups for a large answer; the pipe keeps its size when the system refuses.
    ::fcntl(writeEnd.fd, F_SETPIPE_SZ, int(kReadBytes));

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.failure = SystemMessage("fork", errno);
        return result;
    }
    if (pid == 0)
        RunChild(work, writeEnd.fd, parent);
    Child child(pid);
    // The answer ends when the child's end of the pipe closes, that is with the child.
    writeEnd.Close();
    result.end = ReadAnswer(readEnd.fd, limits, result.answer);
    if (result.end != ForkedCallEnd::Answered) {
        if (result.end == ForkedCallEnd::Failed)
            result.failure = SystemMessage("read", errno);
        result.answer.clear();
        return result;
    }
    const int status = child.Reap();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return result;
    result.end = ForkedCallEnd::Failed;
    result.failure = EndOfChild(status);
    result.answer.clear();
    return result;
}

} // namespace plat
