// A call that blocks the main thread: the busy cursor while it runs, and the windows paint what
// changed meanwhile while everything else waits for the message loop.
#include "platform/ui/BusyCursor.h"
#include "platform/events/WindowMessages.h"
#include "platform/ui/FrameTime.h"
#include "platform/ui/PacedPainting.h"
#include "tests/support/QtApp.h"

#include "tests/support/PaintProbe.h"
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Counting = testsupport::PaintCounter;

// Counts the window messages that reach it and reports them as handled. Other events go on to
// QObject.
class MessageCounter : public QObject {
  public:
    int messages = 0;
    bool event(QEvent* e) override {
        if (e->type() != plat::WindowMessageEvent::eventType())
            return QObject::event(e);
        ++messages;
        return true;
    }
};

// There is no override cursor when none is set, so the pointer is tested before its shape is read.
bool Busy() {
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

} // namespace

TEST(BusyCursor, NestedCursorsAreEachTakenBack) {
    testsupport::EnsureQtApplication();
    {
        const plat::BusyCursor outer;
        EXPECT_TRUE(Busy());
        {
            const plat::BusyCursor inner;
            EXPECT_TRUE(Busy());
        }
        // Qt keeps override cursors on a stack; the inner object may take back only its own, so
        // the outer one still shows.
        EXPECT_TRUE(Busy());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(BusyCursor, PaintWhatChangedPaintsAHeldFrameAndHandlesNothingElse) {
    testsupport::EnsureQtApplication();
    for (const bool paced : {false, true}) {
        QWidget top;
        top.resize(200, 100);
        auto* child = new Counting(&top);
        child->setGeometry(0, 0, 200, 100);
        if (paced)
            new plat::PacedPainting(&top);
        top.show();
        ASSERT_TRUE(plat::ProcessEventsUntil([&] { return child->paints > 0; }, 5000));
        // The condition never holds, so this waits out three frames. Late paints from showing the
        // window end before the counter is cleared.
        plat::ProcessEventsUntil([] { return false; }, 3 * plat::FrameMs(&top));
        child->paints = 0;

        MessageCounter receiver;
        bool timerFired = false;
        // Queued like the posted message below: it can fire only once the event loop runs, which
        // PaintWhatChanged must not let happen.
        QTimer::singleShot(0, &receiver, [&] { timerFired = true; });
        child->update();
        plat::PostWindowMessage(&receiver, 1124);
        // The paced window takes its update request and holds it for the frame's end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        plat::PaintWhatChanged();
        // One update() costs exactly one paint with either kind of window; the check after the
        // loop has run shows that none was left pending.
        EXPECT_EQ(child->paints, 1) << (paced ? "paced" : "plain");
        EXPECT_EQ(receiver.messages, 0) << (paced ? "paced" : "plain");
        EXPECT_FALSE(timerFired) << (paced ? "paced" : "plain");
        // The message loop handles them later, and no second paint follows.
        plat::ProcessEventsUntil([&] { return receiver.messages > 0 && timerFired; }, 5000);
        plat::ProcessEventsUntil([] { return false; }, 3 * plat::FrameMs(&top));
        EXPECT_EQ(child->paints, 1) << (paced ? "paced" : "plain");
    }
}

TEST(BusyCursor, ABlockingCallsCheckAsksTheCallersCheckUnderTheCursor) {
    testsupport::EnsureQtApplication();
    int asked = 0;
    {
        // True only on the second question. The results below, false and then true, show that each
        // call of Check()() asks this function once and passes its answer on.
        const plat::BlockingCall call([&] { return ++asked == 2; });
        EXPECT_TRUE(Busy());
        EXPECT_FALSE(call.Check()());
        EXPECT_TRUE(call.Check()());
        // An empty function still gives a callable check, which answers false. It leaves the count
        // alone, so asked ends at 2.
        const plat::BlockingCall never({});
        EXPECT_FALSE(never.Check()());
    }
    EXPECT_EQ(asked, 2);
    // Two blocking calls were nested in the scope, and both cursors must be gone.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
