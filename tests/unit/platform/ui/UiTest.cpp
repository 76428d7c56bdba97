// The timer's component semantics, posted window messages and the dialog answerers.
#include "platform/ui/MessageDialog.h"
#include "platform/ui/OpenDialog.h"
#include "platform/ui/Timer.h"
#include "platform/ui/WindowMessages.h"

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

class Receiver : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() != plat::WindowMessageEvent::eventType())
            return QObject::event(e);
        auto* m = static_cast<plat::WindowMessageEvent*>(e);
        got.push_back({m->msg, m->wParam, m->text});
        return true;
    }
    struct Got {
        unsigned msg;
        quintptr wParam;
        QString text;
    };
    std::vector<Got> got;
};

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

TEST(WindowMessages, PostedFromAnotherThreadArriveInOrderWithTheirTexts) {
    ensureApp();
    Receiver r;
    plat::MessageTarget::Set(&r);
    std::thread poster([] {
        for (int i = 0; i < 100; ++i)
            plat::MessageTarget::Post(1124, 0, 0, QString::number(i));
        plat::MessageTarget::Post(1124, 1, 0);
    });
    poster.join();
    pump(50);
    plat::MessageTarget::Clear(&r);
    ASSERT_EQ(r.got.size(), 101u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(r.got[std::size_t(i)].text, QString::number(i));
    EXPECT_EQ(r.got.back().wParam, 1u);
    // Without a receiver a post is dropped, and says so.
    EXPECT_FALSE(plat::MessageTarget::Post(1124, 0, 0, "lost"));
}

// A wait ends with the event that satisfies it: neither a later event nor its deadline is
// waited for (the bounds below are far above any wake-up; only a sleep to the deadline
// exceeds them).
TEST(WindowMessages, AWaitEndsWithTheEventThatSatisfiesIt) {
    ensureApp();
    Receiver r;
    plat::MessageTarget::Set(&r);
    const auto gotOne = [&] { return !r.got.empty(); };

    // Already waiting when the wait starts, and nothing comes after it.
    plat::MessageTarget::Post(1124, 0, 0, "waiting");
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(plat::ProcessEventsUntil(gotOne, 60000));
    EXPECT_LT(clock.elapsed(), 20000);

    // Posted from another thread while the wait sleeps.
    r.got.clear();
    std::thread poster([] {
        QThread::msleep(30);
        plat::MessageTarget::Post(1124, 0, 0, "later");
    });
    clock.restart();
    EXPECT_TRUE(plat::ProcessEventsUntil(gotOne, 60000));
    EXPECT_LT(clock.elapsed(), 20000);
    poster.join();
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_EQ(r.got[0].text, "later");

    // Nothing satisfies it: false at the deadline.
    EXPECT_FALSE(plat::ProcessEventsUntil([] { return false; }, 20));
    plat::MessageTarget::Clear(&r);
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
