/*
 * Runs functions in forked children through plat::RunForked and checks how each call ends, what
 * answer comes back over the pipe and that no child is left unreaped. A table of cases goes
 * through the ends other than an answer: deadline, size limit, stop descriptor, exit code, signal
 * and exception. The list of children taken before a call is compared with the one after it, so a
 * leftover zombie shows up as a difference.
 */
#include "platform/process/ForkedCall.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/Watchdog.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using plat::ForkedCallEnd;

namespace {

// The processes this one has started and not yet reaped, zombies included.
QStringList Children() {
    return testsupport::UnreapedChildren();
}

[[noreturn]] void Forever() {
    for (;;)
        ::pause();
}

// The deadline is a fixed point in time, counted from this call and not from the start of
// RunForked. In a table of cases all the deadlines therefore begin when the table is built.
plat::ForkedCallLimits Limits(std::chrono::milliseconds time, qint64 maxBytes = 1 << 20, int stopFd = -1) {
    return {std::chrono::steady_clock::now() + time, maxBytes, stopFd};
}

} // namespace

TEST(ForkedCall, TheAnswerComesWholeAndTheChildIsReaped) {
    const QStringList before = Children();
    // More than a pipe holds at once: the parent reads while the child writes.
    const QByteArray big(5 << 20, 'x');
    // The answer of 5 << 20 bytes stays below the limit of 6 << 20, so size cannot end the call.
    const plat::ForkedCallResult r =
        plat::RunForked([&](int fd) { return plat::WriteAll(fd, big.constData(), big.size()) ? 0 : 1; },
                        Limits(60s, 6 << 20));
    EXPECT_EQ(r.end, ForkedCallEnd::Answered);
    EXPECT_EQ(r.answer, big);
    EXPECT_EQ(Children(), before);
}

TEST(ForkedCall, EachEndOtherThanTheAnswerKillsAndReapsTheChild) {
    const testsupport::Watchdog watchdog(60s, "forked calls that do not end by themselves");
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    const QStringList before = Children();
    const struct {
        const char* name;
        std::function<int(int)> work;
        plat::ForkedCallLimits limits;
        ForkedCallEnd end;
        QString failure;
    } cases[] = {
        {"past the deadline", [](int) -> int { Forever(); }, Limits(100ms), ForkedCallEnd::TimedOut, ""},
        {"an answer too large", [](int fd) { return plat::WriteAll(fd, "0123456789", 10) ? 0 : 1; },
         Limits(60s, 9), ForkedCallEnd::TooLarge, ""},
        {"stopped while it writes",
         [](int fd) -> int {
             // The four bytes are well under the limit of 100, so only the stop descriptor can end
             // this call early. The part already sent must not show up as an answer.
             plat::WriteAll(fd, "part", 4);
             Forever();
         },
         Limits(60s, 100, stop), ForkedCallEnd::Stopped, ""},
        {"another exit code", [](int) { return 3; }, Limits(60s), ForkedCallEnd::Failed, "exit code 3"},
        {"a signal", [](int) { return ::raise(SIGSEGV); }, Limits(60s), ForkedCallEnd::Failed,
         "signal 11 (Segmentation fault)"},
        {"a throwing function", [](int) -> int { throw 1; }, Limits(60s), ForkedCallEnd::Failed,
         "exit code 126"},
    };
    for (const auto& c : cases) {
        std::thread stopper;
        if (c.limits.stopFd >= 0)
            stopper = std::thread([stop] {
                std::this_thread::sleep_for(100ms);
                // An eventfd stays readable until its counter is read, so the stop is not lost if
                // it is written before the call starts to watch.
                const std::uint64_t one = 1;
                [[maybe_unused]] auto n = ::write(stop, &one, sizeof one);
            });
        const plat::ForkedCallResult r = plat::RunForked(c.work, c.limits);
        // Only the case with a stop descriptor has a thread, and destroying a thread that is still
        // joinable would end the test program.
        if (stopper.joinable())
            stopper.join();
        EXPECT_EQ(r.end, c.end) << c.name;
        EXPECT_EQ(r.answer, "") << c.name;
        EXPECT_EQ(r.failure, c.failure) << c.name;
        EXPECT_EQ(Children(), before) << c.name;
    }
    ::close(stop);
}

TEST(ForkedCall, TheChildIsACopyThatChangesNothingHere) {
    int value = 1;
    const plat::ForkedCallResult r = plat::RunForked(
        [&](int fd) {
            // The captured reference leads to the child's own copy of the variable after the fork,
            // so the child answers 2 while the parent still reads 1.
            value = 2;
            return plat::WriteAll(fd, &value, sizeof value) ? 0 : 1;
        },
        Limits(60s));
    ASSERT_EQ(r.end, ForkedCallEnd::Answered);
    EXPECT_EQ(*reinterpret_cast<const int*>(r.answer.constData()), 2);
    EXPECT_EQ(value, 1);
}
