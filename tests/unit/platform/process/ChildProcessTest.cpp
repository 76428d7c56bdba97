/*
 * Drives plat::ChildProcess with real shell and sleep processes. It checks how lines of captured
 * standard error are waited for, how a failed start is reported and how a process's end is seen.
 * To show that a child does not outlive a killed parent, one case forks a process in between, lets
 * that process start the child, kills it and then polls /proc for the child's state.
 */
#include "platform/process/ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// True when the process is gone or a zombie nobody waits for.
bool ProcessGone(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // An entry that cannot be opened counts as a process that is gone.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may hold spaces or a ")" itself, so the state
    // letter is looked for after the last one: in "42 (a) b) Z 1" it lies two characters past that
    // parenthesis.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

bool WaitGone(pid_t pid, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!ProcessGone(pid)) {
        // The limit is checked only after a look at the process, so even a limit of 0 looks once.
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

TEST(ChildProcess, ALineOfTheChildsStandardErrorIsFoundWhenItArrives) {
    plat::ChildProcess child;
    ASSERT_TRUE(
        child.Start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("echo first >&2; sleep 0.3; echo 'listening on ws://x/1' >&2; sleep 5")},
                    nullptr, true));
    QByteArray line;
    // The wait has to pass over "first" and go on until the matching line comes about 0.3 seconds
    // later.
    EXPECT_TRUE(child.WaitForErrorLine("listening on", 5000, &line));
    EXPECT_EQ(line, QByteArray("listening on ws://x/1"));
    // Lines already read count too.
    EXPECT_TRUE(child.WaitForErrorLine("first", 0, &line));
    EXPECT_EQ(line, QByteArray("first"));
}

TEST(ChildProcess, WaitingForALineEndsWhenTheStreamEnds) {
    plat::ChildProcess child;
    ASSERT_TRUE(child.Start(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), QStringLiteral("echo other >&2")}, nullptr, true));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(child.WaitForErrorLine("listening", 120000, nullptr));
    EXPECT_LT(clock.elapsed(), 60000); // the stream's end, not the deadline, ended it
}

TEST(ChildProcess, WithoutCaptureThereIsNoLineToWaitFor) {
    plat::ChildProcess child;
    ASSERT_TRUE(child.Start(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), QStringLiteral("echo x >&2; sleep 5")}));
    // The shell sleeps for 5 seconds, so it is not the child's end that makes this false.
    EXPECT_FALSE(child.WaitForErrorLine("x", 200, nullptr));
}

TEST(ChildProcess, AProgramThatCannotBeStartedIsReported) {
    plat::ChildProcess child;
    QString error;
    EXPECT_FALSE(child.Start(QStringLiteral("/nonexistent/program"), {}, &error, true));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(child.Start(QStringLiteral("no-such-program-on-path-xyz"), {}, &error));
    EXPECT_EQ(child.pid(), 0);
}

TEST(ChildProcess, TheChildEndsWhenItsParentIsKilled) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t middle = ::fork();
    ASSERT_GE(middle, 0);
    if (middle == 0) {
        ::close(pipeFds[0]);
        plat::ChildProcess child;
        if (!child.Start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")}))
            ::_exit(1);
        const pid_t pid = pid_t(child.pid());
        [[maybe_unused]] auto n = ::write(pipeFds[1], &pid, sizeof pid);
        // The middle process must stay here until SIGKILL, which lets no destructor run. The
        // grandchild's end can therefore not come from ChildProcess cleaning up.
        for (;;)
            ::pause();
    }
    ::close(pipeFds[1]);
    pid_t grandchild = 0;
    ASSERT_EQ(::read(pipeFds[0], &grandchild, sizeof grandchild), ssize_t(sizeof grandchild));
    ::close(pipeFds[0]);
    EXPECT_FALSE(ProcessGone(grandchild));
    ::kill(middle, SIGKILL);
    ::waitpid(middle, nullptr, 0);
    // The grandchild is not this process's child, so waitpid cannot be used on it.
    EXPECT_TRUE(WaitGone(grandchild, 5000));
}

TEST(ChildProcess, WaitForExitReturnsOnceTheProcessHasEnded) {
    plat::ChildProcess child;
    ASSERT_TRUE(child.Start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.2")}));
    EXPECT_TRUE(child.WaitForExit(10000));
    EXPECT_FALSE(child.Running());
}
