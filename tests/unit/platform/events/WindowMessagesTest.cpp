// Posted window messages and the waits that end on them.
#include "platform/events/WindowMessages.h"
#include "tests/support/QtApp.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

void ensureApp() {
    testsupport::EnsureQtApplication();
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
