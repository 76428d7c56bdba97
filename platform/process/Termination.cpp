#include "platform/process/Termination.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

namespace {

int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_terminationRequested = 0;
// An event counter that becomes readable with the request and is never read, so every
// watch, whenever it starts, sees the request; -1 until the first watch makes it.
std::atomic<int> g_watchFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read in the signal handler");

void wakeWatches() {
    const int fd = g_watchFd.load();
    if (fd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
}

// Only async-signal-safe work here: the flag, one byte into the pipe, one event for the
// watches.
void raiseRequest() {
    g_terminationRequested = 1;
    if (g_signalPipe[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
    }
    wakeWatches();
}

void onSignal(int) {
    const int saved = errno;
    raiseRequest();
    errno = saved;
}

int watchFd() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_watchFd.store(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        // A request that came before the counter existed wakes it now.
        if (g_terminationRequested)
            wakeWatches();
    });
    return g_watchFd.load();
}

} // namespace

bool TerminationRequested() {
    return g_terminationRequested != 0;
}

void RequestTermination() {
    raiseRequest();
}

int TerminationDescriptor() {
    return watchFd();
}

int TerminationSignalDescriptor() {
    return g_signalPipe[0];
}

TerminationWatch::TerminationWatch(std::function<void()> onRequest) {
    const int requestFd = watchFd();
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (requestFd < 0 || stopFd_ < 0)
        return; // no descriptors left: the watch stays inert
    thread_ = std::thread([requestFd, stopFd = stopFd_, handler = std::move(onRequest)] {
        pollfd fds[2] = {{requestFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents != 0)
                return;
            if (fds[0].revents != 0) {
                if (handler)
                    handler();
                return;
            }
        }
    });
}

TerminationWatch::~TerminationWatch() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    if (stopFd_ >= 0)
        ::close(stopFd_);
}

void InstallTerminationSignals() {
    if (g_signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
    // The watches' counter exists before the first signal can want it.
    watchFd();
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
