#pragma once
// What a thread of this process is doing in the kernel, for tests that must know a thread
// really waits before they act.
#include <atomic>

namespace testsupport {

// The calling thread's id, as /proc/self/task names it.
int CurrentThreadId();
// Waits until the thread whose id is stored in tid (0 until it is known) sleeps in poll or
// ppoll, a wait for a socket to become ready; false when that did not happen within timeoutMs.
bool WaitUntilThreadPolls(const std::atomic<int>& tid, int timeoutMs);

} // namespace testsupport
