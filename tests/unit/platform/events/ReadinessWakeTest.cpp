// The early wake-up beside a reading thread: messages still arrive, and a descriptor left
// readable with nothing posted never keeps the waiting thread busy.
#include "platform/events/ReadinessWake.h"
#include "platform/events/WindowMessages.h"
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

class Receiver : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() != plat::WindowMessageEvent::eventType())
            return QObject::event(e);
        texts << static_cast<plat::WindowMessageEvent*>(e)->text;
        return true;
    }
    QStringList texts;
};

struct SocketPair {
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    ~SocketPair() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

// More wake-ups of a wait than an idle one takes: the readable descriptor's spin of at most
// kSpinLimitUs, the post and the deadline come to a few dozen at most.
constexpr int kIdleWakes = 1000;

} // namespace

TEST(ReadinessWake, TheReadersMessagesArriveInOrder) {
    testsupport::EnsureQtApplication();
    SocketPair pair;
    Receiver receiver;
    plat::ReadinessWake wake(pair.fds[0]);
    std::thread reader([&] {
        for (int i = 0; i < 50; ++i) {
            pollfd p{pair.fds[0], POLLIN, 0};
            ::poll(&p, 1, 5000);
            char byte = 0;
            if (::read(pair.fds[0], &byte, 1) != 1)
                return;
            plat::PostWindowMessage(&receiver, 1, 0, 0, QString::number(i));
        }
    });
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(::write(pair.fds[1], "x", 1), 1);
        ASSERT_TRUE(plat::ProcessEventsUntil([&] { return receiver.texts.size() == i + 1; }, 5000)) << i;
    }
    reader.join();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(receiver.texts.value(i), QString::number(i));
}

TEST(ReadinessWake, AReadableDescriptorWithNothingPostedLeavesTheThreadIdle) {
    testsupport::EnsureQtApplication();
    SocketPair pair;
    Receiver receiver;
    plat::ReadinessWake wake(pair.fds[0]);
    // Readable from now on, and nobody reads it: a large message still on its way looks so.
    ASSERT_EQ(::write(pair.fds[1], "x", 1), 1);
    // An idle wait wakes a few times; one kept busy by the descriptor, thousands of times.
    int wakes = 0;
    plat::ProcessEventsUntil([&] { return ++wakes, false; }, 300);
    EXPECT_LT(wakes, kIdleWakes);

    // A post makes the thread watch again; the descriptor is still readable, and one more
    // short wait gives it up again.
    std::thread poster([&] { plat::PostWindowMessage(&receiver, 1, 0, 0, QStringLiteral("late")); });
    poster.join();
    wakes = 0;
    plat::ProcessEventsUntil([&] { return ++wakes, false; }, 300);
    EXPECT_LT(wakes, kIdleWakes);
    EXPECT_EQ(receiver.texts, QStringList{QStringLiteral("late")});
}
