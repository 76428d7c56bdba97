// The requests of the session's end, exactly as the browser's side receives them: a stand-in browser whose
// session the program started, or a loopback WebSocket server the owners are connected to.
#include "tests/support/QtPrinters.h"
#include "tests/support/browser/FakeDevToolsFixture.h"
#include "tests/support/browser/StandInBrowserFixture.h"

#include <gtest/gtest.h>
#include <vector>

using Texts = std::vector<QByteArray>;

namespace {

const QByteArray kBrowserClose = R"({"id":999001,"method":"Browser.close"})";

class SessionEnd : public testsupport::StandInBrowserTest {};

class UnstartedSessionEnd : public testsupport::FakeDevToolsTest {};

} // namespace

TEST_F(SessionEnd, QuitClosesThePageTargetAndAsksTheBrowserToClose) {
    owners->browserSession.CloseBrowserAndExit();
    ASSERT_TRUE(server.WaitForScripts(1)); // the connection was closed
    const QByteArray closeTarget = R"({"id":2001,"method":"Target.closeTarget","params":{"targetId":"T"}})";
    EXPECT_EQ(sentSinceStart(), (Texts{closeTarget, kBrowserClose}));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return f.window->closeAsked; }, 5000));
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
