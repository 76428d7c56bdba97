#include "tests/support/ThreadState.h"

#include <chrono>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

// The number of the system call the thread is blocked in; -1 while it runs or when unknown.
long CurrentSyscall(int tid) {
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string first;
    if (!(file >> first) || first.empty() || first == "running")
        return -1;
    try {
        return std::stol(first);
    } catch (...) {
        return -1;
    }
}

bool IsPoll(long number) {
#ifdef SYS_poll
    if (number == SYS_poll)
        return true;
#endif
    return number == SYS_ppoll;
}

} // namespace

int CurrentThreadId() {
    return int(::gettid());
}

bool WaitUntilThreadPolls(const std::atomic<int>& tid, int timeoutMs) {
    // The kernel tells nobody when a thread starts to sleep: its state is looked at every
    // millisecond.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        const int id = tid.load();
        if (id != 0 && IsPoll(CurrentSyscall(id)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace testsupport
