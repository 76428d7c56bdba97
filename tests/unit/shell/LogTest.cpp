// The newest line of the log in the window's status bar.
#include "core/Log.h"
#include "core/MemoLines.h"
#include "platform/events/WindowMessages.h"
#include "platform/ui/FrameTime.h"
#include "shell/MainWindow.h"
#include "tests/support/core/FormFixture.h"

#include <QElapsedTimer>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The window built with the day's log on.
TForm1* buildLogging(testsupport::FormFixture& f) {
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n");
    return f.build();
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

TEST(Log, TheStatusBarShowsTheNewestLineOfAnyThread) {
    testsupport::FormFixture f;
    TForm1* form = buildLogging(f);
    WriteLog(QStringLiteral("on the main thread"));
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("on the main thread"));

    // Another thread's line reaches the bar once the event loop runs.
    std::thread([] { WriteLog(QStringLiteral("from the reader")); }).join();
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("on the main thread"));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("from the reader"));

    // A line another thread logged before the main thread's newest never replaces it.
    std::thread([] {
        WriteLog(QStringLiteral("older 1"));
        WriteLogJoined({u"older ", u"2"});
    }).join();
    WriteLog(QStringLiteral("newest"));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("newest"));
    const QString log = f.logText();
    EXPECT_LT(log.indexOf(QStringLiteral(" older 1\r\n")), log.indexOf(QStringLiteral(" older 2\r\n")));
    EXPECT_LT(log.indexOf(QStringLiteral(" older 2\r\n")), log.indexOf(QStringLiteral(" newest\r\n")));

    // A long line from another thread is shown short, as on the main thread.
    const QString longLine = QStringLiteral("payload = ") + QString(50000, u'y');
    std::thread([&] { WriteLogJoined({u"payload = ", QString(50000, u'y')}); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->StatusBar1->currentMessage(), MemoLine(longLine));
}

TEST(Log, AStatusBarOfManyLinesRepaintsAtMostOnceAFrame) {
    testsupport::FormFixture f;
    TForm1* form = buildLogging(f);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const int frameMs = plat::FrameMs(form->StatusBar1);
    PaintCounter counter;
    form->StatusBar1->installEventFilter(&counter);
    // The showing's paints are over: two frames passed without a paint.
    for (int seen = -1; seen != counter.paints;) {
        seen = counter.paints;
        plat::ProcessEventsUntil([&] { return counter.paints != seen; }, 2 * frameMs);
    }
    counter.paints = 0;
    QElapsedTimer clock;
    clock.start();
    // A burst of lines with the event loop run after each, as a run of script steps has it.
    for (int i = 0; i < 300; ++i) {
        WriteLog(QStringLiteral("step %1").arg(i));
        EXPECT_EQ(form->StatusBar1->currentMessage(), QStringLiteral("step %1").arg(i));
        QCoreApplication::processEvents();
    }
    const qint64 elapsed = clock.elapsed();
    // One repaint for each frame begun, and the last.
    EXPECT_LE(counter.paints, elapsed / frameMs + 2) << elapsed << " ms";
    // The held repaint comes at the frame's end: the bar is painted with the newest line.
    const int paintsBefore = counter.paints;
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > paintsBefore; }, 5000));
    EXPECT_TRUE(form->StatusBar1->updatesEnabled());
    form->StatusBar1->removeEventFilter(&counter);
}
