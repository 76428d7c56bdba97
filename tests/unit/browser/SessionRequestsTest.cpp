// The requests of the session's end and of the page-load watchdog, exactly as the browser's
// side receives them: a stand-in browser whose session the program started, or a loopback
// WebSocket server the owners are connected to.
#include "shell/ProgramOwners.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/core/BrowserFixture.h"
#include "tests/support/core/FakeDevToolsFixture.h"
#include "tests/support/core/StandInBrowserFixture.h"

#include <gtest/gtest.h>
#include <vector>

using testsupport::BrowserFixture;
using Texts = std::vector<QByteArray>;

namespace {

const QByteArray kBrowserClose = R"({"id":999001,"method":"Browser.close"})";

class SessionEnd : public testsupport::StandInBrowserTest {};

class Watchdog : public testsupport::StandInBrowserTest {
  protected:
    QByteArray extraConfig() const override { return "Timeout=300\r\n"; }
    // A page that never loads, and a step after it.
    QByteArray commandScript() const override { return "http://127.0.0.1:9/never.html\r\nsleep 10\r\n"; }
};

class UnstartedSessionEnd : public testsupport::FakeDevToolsTest {};

} // namespace

TEST_F(SessionEnd, QuitClosesThePageTargetAndAsksTheBrowserToClose) {
    owners->browserSession.CloseBrowserAndExit();
    ASSERT_TRUE(server.WaitForScripts(1)); // the connection was closed
    const QByteArray closeTarget = R"({"id":2001,"method":"Target.closeTarget","params":{"targetId":"T"}})";
    EXPECT_EQ(sentSinceStart(), (Texts{closeTarget, kBrowserClose}));
    EXPECT_TRUE(BrowserFixture::pumpUntil([&] { return f.window->closeAsked; }, 5000));
    // A second one, and the window's close that follows, find the connection closed.
    owners->browserSession.CloseBrowserAndExit();
    f.close();
    const QString log = f.logText();
    EXPECT_EQ(log.count("CloseBrowserAndExit - send: " + QString::fromUtf8(closeTarget)), 1)
        << log.toStdString();
    EXPECT_EQ(log.count("CloseBrowserAndExit - send: "), 1);
    EXPECT_EQ(log.count("CloseBrowserAndExit - WS closed"), 2);
    EXPECT_FALSE(log.contains("CloseBrowserAndExit EX: "));
    EXPECT_EQ(sentSinceStart().size(), 2u);
}

TEST_F(SessionEnd, TheWindowsCloseAsksTheBrowserToCloseOnce) {
    f.close();
    ASSERT_TRUE(server.WaitForScripts(1));
    EXPECT_EQ(sentSinceStart(), Texts{kBrowserClose});
    // The stand-in ended when asked, as a browser does: nothing had to end it.
    EXPECT_FALSE(f.logText().contains("the browser did not close by itself")) << f.logText().toStdString();
}

TEST_F(UnstartedSessionEnd, AnEmptyTargetIdIsSentAsItIsAndNoSessionAsksNoBrowserClose) {
    owners->page.Attach(QString(), QString()); // no page was ever attached
    owners->browserSession.CloseBrowserAndExit();
    ASSERT_TRUE(server.WaitForScripts(1));
    EXPECT_EQ(sent.texts(), Texts{R"({"id":2001,"method":"Target.closeTarget","params":{"targetId":""}})"});
}

TEST_F(Watchdog, ALoadThatTakesTooLongIsStoppedAndTheRunnerGoesOn) {
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return f.logText().contains("Advance - sleep=10"); }, 15000))
        << f.logText().toStdString();
    // Every text sent before a marker has been received once the marker has.
    owners->cdp.SendCDP(QStringLiteral("{\"marker\":1}"));
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return sent.count("{\"marker\":1}") == 1; }, 5000));
    const QByteArray stop = QByteArray(R"({"id":)") + QByteArray::number(nextStartUpCounterId()) +
                            R"(,"sessionId":"S","method":"Page.stopLoading","params":{}})";
    const Texts texts = sentSinceStart();
    std::size_t navigate = texts.size(), stops = 0, stopAt = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].contains(R"("method":"Page.navigate","params":{"url":"http://127.0.0.1:9/never.html"})"))
            navigate = i;
        if (texts[i].contains("Page.stopLoading")) {
            ++stops;
            stopAt = i;
            EXPECT_EQ(texts[i], stop);
        }
    }
    EXPECT_EQ(stops, 1u);
    EXPECT_LT(navigate, stopAt); // the navigation that did not load is the one stopped
    const QString log = f.logText();
    const qsizetype fired = log.indexOf("WaitTimerTimer");
    const qsizetype stopped = log.indexOf("WaitTimer: timeout → StopLoad");
    EXPECT_GE(fired, 0) << log.toStdString();
    EXPECT_LT(fired, stopped);
    EXPECT_LT(stopped, log.indexOf("Advance - sleep=10"));
}

TEST_F(UnstartedSessionEnd, TheWatchdogSendsNoStopBeforeTheSessionIsReadyAndStillReleasesTheStep) {
    owners->steps.FStepWaiting = true;
    owners->steps.WaitTimerTimer();
    EXPECT_FALSE(owners->steps.FStepWaiting);
    // A marker sent after it is the first text the peer receives.
    owners->cdp.SendCDP(QStringLiteral("{\"marker\":1}"));
    ASSERT_TRUE(sent.waitFor(1));
    EXPECT_EQ(sent.texts().front(), QByteArray("{\"marker\":1}"));
    EXPECT_TRUE(f.logText().contains("WaitTimer: timeout → StopLoad"));
}
