// The requests of the page-load watchdog, exactly as the browser's side receives them: a stand-in
// browser whose session the program started, or a loopback WebSocket server the owners are
// connected to.
#include "tests/support/QtPrinters.h"
#include "tests/support/browser/FakeDevToolsFixture.h"
#include "tests/support/browser/StandInBrowserFixture.h"
#include "tests/unit/scripts/StepsFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using Texts = std::vector<QByteArray>;

namespace {

class Watchdog : public testsupport::StandInBrowserTest {
  protected:
    QByteArray extraConfig() const override { return "Timeout=300\r\n"; }
    // A page that never loads, and a step after it.
    void BuildOnOwners() override {
        f.dir.write("cmd.txt", "http://127.0.0.1:9/never.html\r\nsleep 10\r\n");
        onOwners = std::make_unique<scriptstest::StepsOnBrowser>(*owners);
    }
    std::unique_ptr<scriptstest::StepsOnBrowser> onOwners;
};

class UnstartedSessionEnd : public testsupport::FakeDevToolsTest {
  protected:
    void SetUp() override {
        FakeDevToolsTest::SetUp();
        onOwners = std::make_unique<scriptstest::StepsOnBrowser>(*owners);
    }
    std::unique_ptr<scriptstest::StepsOnBrowser> onOwners;
};

} // namespace

TEST_F(Watchdog, ALoadThatTakesTooLongIsStoppedAndTheRunnerGoesOn) {
    ASSERT_TRUE(testsupport::PumpUntil([&] { return f.logText().contains("Advance - sleep=10"); }, 15000))
        << f.logText().toStdString();
    // Every text sent before a marker has been received once the marker has.
    owners->cdp.SendCDP(QStringLiteral("{\"marker\":1}"));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return sent.count("{\"marker\":1}") == 1; }, 5000));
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
    onOwners->steps.FStepWaiting = true;
    onOwners->steps.WaitTimerTimer();
    EXPECT_FALSE(onOwners->steps.FStepWaiting);
    // A marker sent after it is the first text the peer receives.
    owners->cdp.SendCDP(QStringLiteral("{\"marker\":1}"));
    ASSERT_TRUE(sent.waitFor(1));
    EXPECT_EQ(sent.texts().front(), QByteArray("{\"marker\":1}"));
    EXPECT_TRUE(f.logText().contains("WaitTimer: timeout → StopLoad"));
}
