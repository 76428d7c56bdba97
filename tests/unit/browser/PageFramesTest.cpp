// The page's frames and contexts fed event by event, with the DevTools connection going to
// a loopback WebSocket server that records what the bridge install sends.
#include "browser/PageFrames.h"
#include "browser/DevToolsConnection.h"
#include "platform/json/Json.h"
#include "platform/text/Exception.h"
#include "tests/support/FakeWebSocketServer.h"

#include <QByteArray>
#include <QList>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace {

// One event as the browser reports it: a main or child frame's commit, a context's creation
// or its end, a binding call from a context, or the operator's navigation.
struct Event {
    // Each kind picks one handler in Feed, and only Binding reads the context number; the other
    // kinds leave it at 0.
    enum Kind { Navigated, Created, Destroyed, Binding, OperatorNavigates } kind;
    const char* params = ""; // the event's params (JSON)
    int context = 0;         // the calling context of a binding call
};

Event navigated(const char* params) {
    return {Event::Navigated, params};
}
Event created(const char* params) {
    return {Event::Created, params};
}
Event destroyed(const char* params) {
    return {Event::Destroyed, params};
}
Event binding(int context) {
    return {Event::Binding, "", context};
}
Event operatorNavigates() {
    return {Event::OperatorNavigates};
}

// Feeds one event to the frames' handler of its kind.
void Feed(PageFrames& frames, const Event& e) {
    // The parsed value lives in this local, and the handlers get a pointer into it, so the pointer
    // is good only for the length of the call.
    const auto params = plat::json::Parse(QString::fromUtf8(e.params));
    // Text that does not parse reaches the handler as a null pointer, which is how the table feeds
    // an event that has no params.
    const plat::json::Value* p = params ? &*params : nullptr;
    switch (e.kind) {
    case Event::Navigated:
        frames.OnFrameNavigated(p);
        break;
    case Event::Created:
        // The session is fixed here because the table checks only contexts; the other test checks
        // that this id ends up in the request.
        frames.OnExecutionContextCreated(p, QStringLiteral("S1"));
        break;
    case Event::Destroyed:
        frames.OnExecutionContextDestroyed(p);
        break;
    case Event::Binding:
        // The handler also returns whether the caller is trusted. That result is dropped here,
        // since the table sees the same decision through ExecContextId.
        frames.OnBindingCalled(e.context);
        break;
    case Event::OperatorNavigates:
        frames.ExpectOperatorNavigation();
        break;
    }
}

// Keeps only the contexts whose entry is true. The result follows the container's order, and the
// comparisons with it depend on that order: two bridged contexts are expected as 7, 9.
QList<int> BridgedContexts(const PageFrames& frames) {
    QList<int> bridged;
    for (auto it = frames.BridgeContexts().begin(); it != frames.BridgeContexts().end(); ++it)
        if (it.value())
            bridged.append(it.key());
    return bridged;
}

// The texts the server received.
class Received {
  public:
    void add(const QByteArray& text) {
        {
            // The lock is held only for the append and is released before the notification, so a
            // woken waiter does not run straight into a held lock.
            std::lock_guard g(lock_);
            texts_.push_back(text);
        }
        arrived_.notify_all();
    }
    // Waits until that many texts have arrived; all of them.
    std::vector<QByteArray> waitFor(std::size_t count) {
        std::unique_lock g(lock_);
        // The outcome of the wait is ignored on purpose of the callers' checks: after ten seconds
        // whatever has arrived is returned, and the count or size check then fails with real
        // numbers. A count of 0 returns at once.
        arrived_.wait_for(g, std::chrono::seconds(10), [&] { return texts_.size() >= count; });
        // This is a copy taken under the lock, so the caller can walk it while more texts are
        // added. It may hold more than the number asked for.
        return texts_;
    }

  private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<QByteArray> texts_;
};

// Counts by the exact text of the method member, without spaces around the colon, so it depends on
// requests being written as compact JSON.
int Evaluations(const std::vector<QByteArray>& texts) {
    int n = 0;
    for (const QByteArray& t : texts)
        n += t.contains("\"method\":\"Runtime.evaluate\"") ? 1 : 0;
    return n;
}

class PageFramesTest : public ::testing::Test {
  protected:
    void SetUp() override { cdp.Connect(server.Url()); }
    // This also runs after a test that has closed the socket itself, so closing twice has to be
    // harmless.
    void TearDown() override { cdp.CloseDevToolsSocket(); }

    // Declared before the server because the server's handler writes to it; members are destroyed
    // in reverse order, so it outlives the server.
    Received sent;
    testsupport::FakeWebSocketServer server{[this](testsupport::WsPeer& peer) {
        // Reads until no further frame is given or the peer sends a close frame, which is opcode
        // 0x8 in the WebSocket protocol. The close frame is not recorded, so it cannot disturb the
        // counts.
        while (auto frame = peer.ReadFrame(60000)) {
            if (frame->opcode == 0x8)
                break;
            sent.add(frame->payload);
        }
    }};
    DevToolsConnection cdp;
};

} // namespace

TEST_F(PageFramesTest, EventsSetTheMainFrameTheContextsAndTheBridge) {
    // Each row is a list of events and the state they must leave. An empty main frame or a context
    // of 0 means that none is known.
    const struct {
        const char* what;
        std::initializer_list<Event> events;
        const char* mainFrame;
        int mainContext;
        int callingContext;
        std::initializer_list<int> bridged; // the contexts the bridge script went to
    } cases[] = {
        {"the main frame's default context is adopted and bridged",
         {navigated(R"({"frame":{"id":"F1","url":"file:///a.html"}})"),
          created(R"({"context":{"id":7,"origin":"file://","auxData":{"isDefault":true,"frameId":"F1"}}})")},
         "F1",
         7,
         0,
         {7}},
        {"a default context before any main frame is known is not",
         {created(R"({"context":{"id":5,"auxData":{"isDefault":true,"frameId":"F1"}}})"),
          navigated(R"({"frame":{"id":"F1","url":"http://x/"}})")},
         "F1",
         0,
         0,
         {}},
        {"a child frame's commit and its contexts leave the main frame alone",
         {navigated(R"({"frame":{"id":"F1","url":"http://x/"}})"),
          navigated(R"({"frame":{"id":"C1","parentId":"F1","url":"http://y/"}})"),
          created(R"({"context":{"id":9,"auxData":{"isDefault":true,"frameId":"C1"}}})"),
          created(R"({"context":{"id":8,"auxData":{"isDefault":false,"frameId":"F1"}}})")},
         "F1",
         0,
         0,
         {}},
        {"the same context reported twice is bridged once",
         {navigated(R"({"frame":{"id":"F1","url":"http://x/"}})"),
          created(R"({"context":{"id":7,"auxData":{"isDefault":"TRUE","frameId":"f1"}}})"),
          created(R"({"context":{"id":7,"auxData":{"isDefault":1,"frameId":"F1"}}})")},
         "F1",
         7,
         0,
         {7}},
        {"a trusted caller becomes the calling context, an untrusted one and context 0 do not",
         {created(R"({"context":{"id":21,"origin":"file://"}})"),
          created(R"({"context":{"id":31,"origin":"http://untrusted.example:1"}})"), binding(21), binding(31),
          binding(0)},
         "",
         0,
         21,
         {}},
        {"a main-frame commit forgets the main and calling contexts",
         {navigated(R"({"frame":{"id":"F1","url":"file:///a.html"}})"),
          created(R"({"context":{"id":7,"origin":"file://","auxData":{"isDefault":true,"frameId":"F1"}}})"),
          binding(7), navigated(R"({"frame":{"id":"F2","url":"file:///b.html"}})")},
         "F2",
         0,
         0,
         {7}},
        {"the next main frame's default context is bridged too",
         {navigated(R"({"frame":{"id":"F1","url":"http://x/"}})"),
          created(R"({"context":{"id":7,"auxData":{"isDefault":true,"frameId":"F1"}}})"),
          navigated(R"({"frame":{"id":"F2","url":"http://x/next"}})"),
          created(R"({"context":{"id":9,"auxData":{"isDefault":true,"frameId":"F2"}}})")},
         "F2",
         9,
         0,
         {7, 9}},
        {"the end of the main and calling contexts is noted",
         {navigated(R"({"frame":{"id":"F1","url":"file:///a.html"}})"),
          created(R"({"context":{"id":7,"origin":"file://","auxData":{"isDefault":true,"frameId":"F1"}}})"),
          binding(7), destroyed(R"({"executionContextId":7})")},
         "F1",
         0,
         0,
         {7}},
        {"the end of another context changes nothing",
         {navigated(R"({"frame":{"id":"F1","url":"file:///a.html"}})"),
          created(R"({"context":{"id":7,"origin":"file://","auxData":{"isDefault":true,"frameId":"F1"}}})"),
          binding(7), destroyed(R"({"executionContextId":8})"), destroyed(R"({})")},
         "F1",
         7,
         7,
         {7}},
        {"the operator's navigation trusts the origin its main frame commits",
         {operatorNavigates(), navigated(R"({"frame":{"id":"F1","url":"http://127.0.0.1:5/p"}})"),
          created(R"({"context":{"id":7,"origin":"http://127.0.0.1:5"}})"), binding(7)},
         "F1",
         0,
         7,
         {}},
        {"a page's own navigation trusts nothing",
         {navigated(R"({"frame":{"id":"F1","url":"http://127.0.0.1:5/p"}})"),
          created(R"({"context":{"id":7,"origin":"http://127.0.0.1:5"}})"), binding(7)},
         "F1",
         0,
         0,
         {}},
        {"events without their members are ignored",
         {navigated(R"({})"), created(R"({"context":"x"})"), destroyed(""), navigated("")},
         "",
         0,
         0,
         {}},
    };
    // Runs on through all the rows, because they share one connection and one record of texts.
    // After the first row it is 1, the fourth row makes it 2, and the row that bridges 7 and 9
    // raises it from 3 to 5.
    int installs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for every row, so that no main frame, trusted origin or bridged context is
        // carried over. Context 7 can therefore be bridged again in a later row.
        PageFrames frames{cdp};
        for (const Event& e : c.events)
            Feed(frames, e);
        EXPECT_EQ(frames.MainFrameId(), QString::fromUtf8(c.mainFrame));
        // Adoption needs a default context of the known main frame. In the operator's row the
        // context has no auxData, so this stays 0 although the same context becomes the calling
        // one.
        EXPECT_EQ(frames.mainContextId(), c.mainContext);
        EXPECT_EQ(frames.ExecContextId(), c.callingContext);
        // The list is a record of installs, not of living contexts: 7 stays in it after its
        // context is destroyed or another main frame commits.
        EXPECT_EQ(BridgedContexts(frames), QList<int>(c.bridged));
        // Each install is one evaluation in its context, on the page's session.
        installs += int(c.bridged.size());
        EXPECT_EQ(Evaluations(sent.waitFor(std::size_t(installs))), installs);
    }
}

TEST_F(PageFramesTest, TheBridgeGoesToTheContextOnTheGivenSession) {
    PageFrames frames{cdp};
    Feed(frames, navigated(R"({"frame":{"id":"F1","url":"http://x/"}})"));
    // Taking a number here foretells the next one: if this call gives 1005, the install carries
    // 1006. Nothing else may take a number before the context is created.
    const int id = cdp.NextMsgId1000() + 1;
    Feed(frames, created(R"({"context":{"id":7,"auxData":{"isDefault":true,"frameId":"F1"}}})"));
    const auto texts = sent.waitFor(1);
    ASSERT_EQ(texts.size(), 1u);
    // The start and the end are checked apart because the bridge script stands between them and is
    // not compared.
    const QByteArray request = texts.front();
    EXPECT_TRUE(
        request.startsWith(QStringLiteral("{\"id\":%1,\"sessionId\":\"S1\",\"method\":\"Runtime.evaluate\","
                                          "\"params\":{\"expression\":")
                               .arg(id)
                               .toUtf8()))
        << request.left(200).toStdString();
    EXPECT_TRUE(request.endsWith(",\"contextId\":7}}"));
    // A context whose install could not be sent is not counted as bridged.
    cdp.CloseDevToolsSocket();
    // With the socket closed the send raises, and the exception must reach the caller before
    // context 9 is marked as bridged. Context 7, installed earlier, keeps its mark.
    EXPECT_THROW(frames.InstallBridgeForContext(QStringLiteral("S1"), 9), plat::Exception);
    EXPECT_EQ(BridgedContexts(frames), QList<int>{7});
}
