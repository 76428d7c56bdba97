// The page-load watchdog of the step runner: a step or navigation that arms it while it runs
// keeps its countdown.
#include "tests/unit/scripts/StepsFixture.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

TEST(StepWatchdog, ASecondArmingKeepsTheRunningCountdown) {
    testsupport::BrowserOwnersFixture f;
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\n");
    scriptstest::StepsOnBrowser onOwners(*f.build());
    StepRunner& steps = onOwners.steps;
    QObject* form = f.window.get();
    steps.FTimeout = 600;
    // Armed at 0 and again at 300: the watchdog still fires at 600, before the look at 750.
    // Timers fire in the order of their deadlines, also on a busy machine.
    bool firedBeforeTheLook = false;
    QEventLoop loop;
    steps.SetTimeout();
    QTimer::singleShot(300, Qt::PreciseTimer, form, [&] { steps.SetTimeout(); });
    QTimer::singleShot(750, Qt::PreciseTimer, form, [&] {
        firedBeforeTheLook = !steps.WaitTimer.enabled();
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(firedBeforeTheLook);
    EXPECT_EQ(f.logText().count("SetTimeout:600"), 2);
    EXPECT_EQ(f.logText().count("WaitTimerTimer"), 1);
    // Nothing waited, so nothing was stopped or released.
    EXPECT_FALSE(f.logText().contains("StopLoad"));
}
