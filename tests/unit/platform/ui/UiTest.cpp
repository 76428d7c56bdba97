// The timer's component semantics and the dialog answerers.
#include "platform/events/WindowMessages.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/OpenDialog.h"
#include "platform/ui/Timer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

void ensureApp() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "ui-test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Handles events for the given time.
void pump(int ms) {
    plat::ProcessEventsUntil([] { return false; }, ms);
}

} // namespace

TEST(Timer, ZeroIntervalNeverFiresAndHandlersFireWhileEnabled) {
    ensureApp();
    plat::Timer t(nullptr, 0, true);
    int fired = 0;
    t.onTimer = [&] { ++fired; };
    pump(60);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(t.active());
    t.setInterval(20);
    pump(110);
    EXPECT_GE(fired, 2); // fires again after every interval while enabled
    t.setEnabled(false);
    const int stopped = fired;
    pump(60);
    EXPECT_EQ(fired, stopped);
}

TEST(Timer, SettingTheSameValueRestartsNothing) {
    ensureApp();
    plat::Timer t(nullptr, 150, true);
    int fired = 0;
    t.onTimer = [&] {
        ++fired;
        t.setEnabled(false);
    };
    // Re-arming with the same values keeps the first deadline: it fires while the
    // calls go on (each call restarting it would keep it from ever firing).
    for (int i = 0; i < 40 && fired == 0; ++i) {
        pump(10);
        t.setInterval(150);
        t.setEnabled(true);
    }
    EXPECT_EQ(fired, 1);
    // A changed value restarts the countdown.
    fired = 0;
    t.setInterval(100);
    t.setEnabled(true);
    pump(60);
    t.setInterval(200);
    pump(80); // past the first deadline
    EXPECT_EQ(fired, 0);
    for (int i = 0; i < 100 && fired == 0; ++i)
        pump(10);
    EXPECT_EQ(fired, 1);
}

TEST(MessageDialog, AnAnswererTakesThePlaceOfTheBox) {
    ensureApp();
    QString seen;
    plat::SetDialogAnswerer([&](const QString& caption, const QString& text, plat::DialogButtons b) {
        seen = caption + "|" + text;
        return b == plat::DialogButtons::YesNo ? plat::DialogResult::No : plat::DialogResult::Ok;
    });
    EXPECT_EQ(plat::ShowMessageDialog(nullptr, "c", "t", plat::DialogButtons::YesNo), plat::DialogResult::No);
    EXPECT_EQ(seen, "c|t");
    plat::SetDialogAnswerer({});
}

TEST(OpenDialog, AnAnswererChoosesOrCancelsAndACancelKeepsTheEarlierChoice) {
    ensureApp();
    std::optional<QString> answer = QString("/tmp/x/Pic.JPG");
    plat::SetOpenDialogAnswerer([&] { return answer; });
    plat::OpenDialog dialog;
    EXPECT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.FileName, "/tmp/x/Pic.JPG");
    answer.reset();
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.FileName, "/tmp/x/Pic.JPG");
    plat::SetOpenDialogAnswerer({});
}
