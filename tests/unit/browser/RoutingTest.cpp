// Routing, waiting and message processing on the main thread, with the DevTools
// connection going to a loopback WebSocket server instead of a browser.
#include "core/MemoLines.h"
#include "core/WindowMessageIds.h"
#include "tests/support/FakeWebSocketServer.h"
#include "tests/support/browser/FakeDevToolsFixture.h"

#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <mutex>

using testsupport::FakeWebSocketServer;
using testsupport::WsPeer;

namespace {

class Routing : public testsupport::FakeDevToolsTest {
  protected:
    // Only queues the text; it is handled when the main thread next runs its messages, inside
    // SendAndWait or pumpUntil. The first number is 0 for a message with text, while 1 reports the
    // end of the connection.
    void deliver(const QString& text) { plat::PostWindowMessage(f.window.get(), WM_CDPMSG, 0, 0, text); }
};

} // namespace

TEST_F(Routing, SendAndWaitTakesTheReplyWithItsOwnId) {
    // The timer can fire only while SendAndWait is running messages, so both replies arrive during
    // the wait. The foreign one comes first, to show that it does not end the wait.
    QTimer::singleShot(20, [this] {
        deliver(R"({"id":77,"result":{}})");
        deliver(R"({"id":501,"result":{"value":"mine"},"sessionId":"S1"})");
    });
    const QString reply = owners->cdp.SendAndWait(501, R"({"id":501,"method":"X"})", 5000);
    // The reply comes back as the whole text, with its id and session, not just its result.
    EXPECT_EQ(reply, R"({"id":501,"result":{"value":"mine"},"sessionId":"S1"})");
    EXPECT_TRUE(f.logText().contains("HandleCDPResponse matched id=501"));
    EXPECT_FALSE(f.logText().contains("HandleCDPResponse matched id=77"));
    // A reply that nobody waits for is still passed on to the ordinary processing instead of being
    // lost.
    EXPECT_TRUE(f.logText().contains("ProcessCDPMessage: response id=77"));
}

TEST_F(Routing, ATimeOutOfZeroEndsAtOnceAndALateReplyIsDropped) {
    EXPECT_EQ(owners->cdp.SendAndWait(502, R"({"id":502})", 0), "{\"error\":\"timeout\"}");
    deliver(R"({"id":502,"result":{}})");
    testsupport::PumpUntil([&] { return f.logText().contains("response id=502"); }, 2000);
    EXPECT_FALSE(f.logText().contains("matched id=502"));
}

TEST_F(Routing, NestedWaitsEndInnermostFirstWithTheirOwnReplies) {
    QString inner;
    // The outer wait for 601 is already running when this fires, so the wait for 602 starts inside
    // it. The reply to 601 comes after 20 ms, while the inner wait is on top, and must be kept for
    // the outer one. The reply to 602 comes after 60 ms, ends the inner wait, and only then can
    // the outer call return.
    QTimer::singleShot(10, [&] {
        QTimer::singleShot(20, [this] { deliver(R"({"id":601,"result":{"o":1}})"); });
        QTimer::singleShot(60, [this] { deliver(R"({"id":602,"result":{"i":1}})"); });
        inner = owners->cdp.SendAndWait(602, R"({"id":602})", 5000);
    });
    const QString outer = owners->cdp.SendAndWait(601, R"({"id":601})", 5000);
    EXPECT_EQ(inner, R"({"id":602,"result":{"i":1}})");
    EXPECT_EQ(outer, R"({"id":601,"result":{"o":1}})");
}

TEST_F(Routing, AReplyThatQuotesAnEventIsStillAReply) {
    // The event's text is only a string value inside the result. Routing has to go by the parsed
    // top-level members; a search of the raw text would take this for a binding call and leave the
    // wait to time out.
    QTimer::singleShot(10, [this] {
        deliver(
            R"({"id":603,"result":{"result":{"type":"string","value":"{\"method\":\"Runtime.bindingCalled\",\"params\":{\"name\":\"nativeHost\"}}"}}})");
    });
    const QString reply = owners->cdp.SendAndWait(603, R"({"id":603})", 5000);
    EXPECT_TRUE(reply.startsWith("{\"id\":603")) << reply.toStdString();
    EXPECT_FALSE(f.window->Memo1Lines->Text().contains("[binding]"));
}

TEST_F(Routing, EventsGoToTheirBranches) {
    deliver(R"({"method":"Runtime.bindingCalled","params":{"name":"other","payload":"p1"}})");
    deliver(R"({"method":"Runtime.consoleAPICalled","params":{"type":"log"}})");
    deliver("not json at all");
    plat::PostWindowMessage(f.window.get(), WM_CDPMSG, 1, 0);
    testsupport::PumpUntil([&] { return f.window->Memo1Lines->Text().contains("[CDP] disconnected"); }, 2000);
    const QString memo = f.window->Memo1Lines->Text();
    EXPECT_FALSE(memo.contains("p1"));
    EXPECT_TRUE(
        memo.contains(R"([console/log] {"method":"Runtime.consoleAPICalled","params":{"type":"log"}})"));
    EXPECT_EQ(memo.count("[CDP] disconnected"), 1);
    EXPECT_TRUE(f.logText().contains("CDP JSON parse failed: not json at all"));
}

TEST_F(Routing, TheMemoKeepsABoundedTail) {
    const QString big(3 << 20, QLatin1Char('x'));
    const QString bigEvent =
        R"({"method":"Runtime.consoleAPICalled","params":{"type":"log","value":")" + big + R"("}})";
    deliver(bigEvent);
    for (int i = 0; i <= kMemoMaxLines; ++i)
        deliver(QStringLiteral(R"({"method":"Log.entryAdded","params":{"n":%1}})").arg(i));
    const QString last =
        QStringLiteral(R"({"method":"Log.entryAdded","params":{"n":%1}})").arg(kMemoMaxLines);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return f.window->Memo1Lines->Text().endsWith(last); }, 10000));
    EXPECT_LE(f.window->Memo1->blockCount(), kMemoMaxLines);
    // The long line was shortened, with its length, before the oldest lines went.
    f.window->Memo1Lines->SetText(QString());
    deliver(bigEvent);
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return f.window->Memo1Lines->Text().contains("characters)"); }, 10000));
    const QString memo = f.window->Memo1Lines->Text();
    EXPECT_LT(memo.size(), kMemoLineChars + 100);
    EXPECT_TRUE(memo.endsWith(QStringLiteral("... (%1 characters)").arg(bigEvent.size() + 14)))
        << memo.right(80).toStdString();
}

TEST_F(Routing, TheMainFramesDefaultContextGetsTheBridgeOnce) {
    deliver(
        R"({"method":"Runtime.executionContextCreated","params":{"context":{"id":5,"auxData":{"isDefault":true,"frameId":"F1"}}}})");
    deliver(R"({"method":"Page.frameNavigated","params":{"frame":{"id":"F1","url":"http://x/"}}})");
    deliver(
        R"({"method":"Page.frameNavigated","params":{"frame":{"id":"C1","parentId":"F1","url":"http://y/"}}})");
    deliver(
        R"({"method":"Runtime.executionContextCreated","params":{"context":{"id":7,"auxData":{"isDefault":"TRUE","frameId":"f1"}}}})");
    deliver(
        R"({"method":"Runtime.executionContextCreated","params":{"context":{"id":7,"auxData":{"isDefault":1,"frameId":"F1"}}}})");
    deliver(
        R"({"method":"Runtime.executionContextCreated","params":{"context":{"id":8,"auxData":{"isDefault":false,"frameId":"F1"}}}})");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return sent.count("\"contextId\":7") == 1; }, 5000));
    testsupport::PumpUntil([&] { return f.logText().contains("InstallBridgeForContext:installed"); }, 2000);
    EXPECT_EQ(owners->frames.MainFrameId(), "F1");
    EXPECT_EQ(owners->frames.mainContextId(), 7);
    EXPECT_EQ(sent.count("\"contextId\":5"), 0); // no main frame was known yet
    EXPECT_EQ(sent.count("\"contextId\":8"), 0);
    EXPECT_EQ(sent.count("Runtime.evaluate"), 1);
    EXPECT_TRUE(f.logText().contains("Main context adopted: 7"));
    deliver(R"({"method":"Runtime.executionContextDestroyed","params":{"executionContextId":7}})");
    testsupport::PumpUntil([&] { return f.logText().contains("Main context destroyed"); }, 2000);
    EXPECT_EQ(owners->frames.mainContextId(), 0);
}

TEST_F(Routing, ACaptureReplyIsWrittenToItsFile) {
    owners->captures.PendingPdfId = 1201;
    owners->captures.PendingPdfPath = f.dir.file("cap.pdf");
    deliver(R"({"id":1201,"result":{"data":"JVBERi0xLjQK"}})");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return f.logText().contains("PDF saved: "); }, 2000));
    EXPECT_EQ(f.dir.read("cap.pdf"), QByteArray("%PDF-1.4\n"));
    EXPECT_EQ(owners->captures.PendingPdfId, 0);
    EXPECT_TRUE(owners->captures.PendingPdfPath.isEmpty());

    owners->captures.PendingPdfId = 1202;
    owners->captures.PendingPdfPath = f.dir.file("missing/cap.pdf");
    deliver(R"({"id":1202,"result":{"data":"JVBERi0xLjQK"}})");
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return f.logText().contains("printBackground save failed: "); }, 2000));
    EXPECT_EQ(owners->captures.PendingPdfId, 0); // its one reply has come: the capture is over
}
