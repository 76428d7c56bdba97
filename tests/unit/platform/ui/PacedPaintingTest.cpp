// The paced window: its widgets' changes are painted at the end of the frame in which they
// were made, however many arrive within it.
#include "platform/ui/PacedPainting.h"
#include "platform/events/WindowMessages.h"
#include "platform/ui/FrameTime.h"
#include "tests/support/QtApp.h"

#include "tests/support/PaintProbe.h"
#include <QElapsedTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Counting = testsupport::PaintCounter;

struct Window {
    QWidget top;
    Counting* child = new Counting(&top);

    Window() {
        top.resize(200, 100);
        child->setGeometry(0, 0, 200, 100);
    }
    // Shown and painted once, so that what follows starts from a painted window.
    void showPainted() {
        top.show();
        ASSERT_TRUE(plat::ProcessEventsUntil([&] { return child->paints > 0; }, 5000));
        plat::ProcessEventsUntil([] { return false; }, 3 * plat::FrameMs(&top));
        child->paints = 0;
    }
};

} // namespace

TEST(PacedPainting, ChangesHandledBetweenEventsArePaintedOncePerFrame) {
    testsupport::EnsureQtApplication();
    for (const bool paced : {false, true}) {
        Window w;
        if (paced)
            new plat::PacedPainting(&w.top);
        w.showPainted();
        constexpr int kChanges = 50;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kChanges; ++i) {
            w.child->update();
            QCoreApplication::processEvents();
        }
        const qint64 elapsed = clock.elapsed();
        ASSERT_TRUE(plat::ProcessEventsUntil([&] { return w.child->paints > 0; }, 5000));
        plat::ProcessEventsUntil([] { return false; }, 3 * plat::FrameMs(&w.top));
        if (paced) {
            // At most one paint for each frame the changes spanned, and the one after them.
            EXPECT_LE(w.child->paints, elapsed / plat::FrameMs(&w.top) + 2) << elapsed << " ms";
        } else {
            // Without pacing each pass of the loop paints: the case above would catch that.
            EXPECT_GT(w.child->paints, kChanges / 2);
        }
    }
}

TEST(PacedPainting, AChangeIsPaintedAfterTheFrameAndNotBefore) {
    testsupport::EnsureQtApplication();
    Window w;
    new plat::PacedPainting(&w.top);
    w.showPainted();
    w.child->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.child->paints, 0);
    EXPECT_TRUE(plat::ProcessEventsUntil([&] { return w.child->paints == 1; }, 5000));
}
