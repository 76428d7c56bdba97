// The dispatcher without a browser: calls that are carried out but cannot be answered.
#include "bridge/BridgeRequest.h"
#include "platform/json/Json.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/browser/FakeDevToolsFixture.h"
#include "tests/unit/bridge/BridgeFixture.h"

#include <gtest/gtest.h>

using testsupport::BrowserOwnersFixture;

namespace {

// The browser reports a new context of that origin.
void NoteContext(PageFrames& frames, int id, const QString& origin) {
    // The origin is pasted into the JSON without escaping, so callers must pass one without quotes
    // or backslashes.
    const auto params =
        plat::json::Parse(QStringLiteral(R"({"context":{"id":%1,"origin":"%2"}})").arg(id).arg(origin));
    // A failed ASSERT leaves only this helper, not SetUp, but it still keeps the next statement
    // from dereferencing an empty result.
    ASSERT_TRUE(params.has_value());
    frames.OnExecutionContextCreated(&*params, QString());
}

class BridgeDispatch : public ::testing::Test {
  protected:
    void SetUp() override {
        f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n");
        f.dir.write("prompt1.txt", "p");
        owners = f.build();
        onOwners = std::make_unique<bridgetest::BridgeOnBrowser>(*owners, *f.window);
        NoteContext(owners->frames, 11, QStringLiteral("file://"));
        NoteContext(owners->frames, 12, QStringLiteral("http://127.0.0.1:9"));
    }
    PageBridge& bridge() { return onOwners->bridge; }
    BrowserOwnersFixture f;
    testsupport::BrowserOwners* owners = nullptr;
    std::unique_ptr<bridgetest::BridgeOnBrowser> onOwners;
};

// The dispatcher answering through a connection to a loopback server that records the answers.
class AnsweredBridgeDispatch : public testsupport::FakeDevToolsTest {
  protected:
    void SetUp() override {
        FakeDevToolsTest::SetUp();
        onOwners = std::make_unique<bridgetest::BridgeOnBrowser>(*owners, *f.window);
        NoteContext(owners->frames, 11, QStringLiteral("file://"));
    }
    PageBridge& bridge() { return onOwners->bridge; }
    std::unique_ptr<bridgetest::BridgeOnBrowser> onOwners;
};

} // namespace

TEST_F(BridgeDispatch, AnEmptySessionRunsTheMethodButSendsNothing) {
    ASSERT_TRUE(owners->frames.OnBindingCalled(11)); // the routing noted a trusted caller
    const int before = owners->cdp.NextCDPId();
    bridge().OnBindingCalled(QString(),
                             R"({"id":"1","method":"SetGlobalVar","params":{"key":"k","value":"v"}})");
    // A failing method is not answered either, and nothing escapes.
    bridge().OnBindingCalled(QString(), R"({"id":"2","method":"execScript","params":{"key":"../x.js"}})");
    EXPECT_EQ(owners->cdp.NextCDPId(), before + 1); // no message id was drawn
    EXPECT_EQ(bridge().globals.values.value("k"), "v");
    const QString log = f.logText();
    EXPECT_EQ(log.count("OnBindingCalled: empty sessionId, skip resolve"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("OnBindingCalled method = [SetGlobalVar]"));
    EXPECT_TRUE(log.contains("execScript ../x.js"));
}

TEST_F(BridgeDispatch, UntrustedAndUnknownContextsAreRefusedWithoutTheirPayload) {
    for (int context : {12, 99, 0})
        bridge().OnBindingCalled(
            QString(), R"({"id":"1","method":"SetGlobalVar","params":{"key":"k","value":"s3cr3t"}})",
            context);
    EXPECT_TRUE(bridge().globals.values.isEmpty());
    const QString log = f.logText();
    EXPECT_TRUE(
        log.contains("OnBindingCalled refused: method = [SetGlobalVar] origin = [http://127.0.0.1:9]"))
        << log.toStdString();
    EXPECT_EQ(log.count("OnBindingCalled refused: method = [SetGlobalVar] origin = []"), 2);
    EXPECT_FALSE(log.contains("s3cr3t"));
    EXPECT_FALSE(log.contains("OnBindingCalled payload ="));
    // The setting's origins, and "*", are trusted.
    owners->frames.SetConfiguredBridgeOrigins(QStringLiteral("http://127.0.0.1:9"));
    bridge().OnBindingCalled(QString(),
                             R"({"id":"1","method":"SetGlobalVar","params":{"key":"a","value":"1"}})", 12);
    owners->frames.SetConfiguredBridgeOrigins(QStringLiteral("*"));
    bridge().OnBindingCalled(QString(),
                             R"({"id":"1","method":"SetGlobalVar","params":{"key":"b","value":"2"}})", 99);
    EXPECT_EQ(bridge().globals.values.value("a"), "1");
    EXPECT_EQ(bridge().globals.values.value("b"), "2");
}

TEST_F(BridgeDispatch, AFailedAnswerIsLoggedAndEscapesNothing) {
    ASSERT_TRUE(owners->frames.OnBindingCalled(11));
    ASSERT_FALSE(owners->cdp.IsOpen()); // no connection: every send fails
    EXPECT_NO_THROW(bridge().OnBindingCalled(
        "S1", R"({"id":"1","method":"SetGlobalVar","params":{"key":"k","value":"v"}})"));
    EXPECT_EQ(bridge().globals.values.value("k"), "v"); // what the method did stays done
    // The forwarded command fails in the method and its failure answer fails to go out.
    EXPECT_NO_THROW(bridge().OnBindingCalled(
        "S1", R"({"id":"2","method":"CDP","params":{"cdpMethod":"Browser.getVersion"}})"));
    const QString log = f.logText();
    EXPECT_EQ(log.count("OnBindingCalled - Error WinHttpWebSocketSend failed"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("CDP forward req = Browser.getVersion (id "));
    EXPECT_FALSE(log.contains("CDP forward res ="));
}

TEST_F(BridgeDispatch, APayloadOverTheLimitIsRefusedUnread) {
    ASSERT_TRUE(owners->frames.OnBindingCalled(11)); // a trusted document
    QString payload = QStringLiteral(R"({"id":"9","method":"SetGlobalVar","params":{"key":"k","value":")");
    payload += QString(kMaxBridgePayload, u'x');
    payload += QStringLiteral(R"("}})");
    bridge().OnBindingCalled(QString(), payload);
    EXPECT_TRUE(bridge().globals.values.isEmpty());
    const QString log = f.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("OnBindingCalled refused: method = [SetGlobalVar] payload of %1 "
                                            "characters over the limit of %2")
                                 .arg(payload.size())
                                 .arg(kMaxBridgePayload)))
        << log.left(2000).toStdString();
    EXPECT_FALSE(log.contains("OnBindingCalled payload ="));
}

TEST_F(AnsweredBridgeDispatch, APayloadOverTheLimitIsAnsweredInItsCallersContext) {
    const QString value(kMaxBridgePayload, u'x');
    const int answerId = owners->cdp.NextCDPId() + 1;
    bridge().OnBindingCalled(
        "S1",
        QStringLiteral(R"({"id":"9","method":"SetGlobalVar","params":{"key":"k","value":")") + value + "\"}}",
        11);
    // Without an id to answer, nothing is sent; a marker sent after it comes next.
    bridge().OnBindingCalled("S1", QStringLiteral(R"({"method":"SetGlobalVar","value":")") + value + "\"}",
                             11);
    owners->cdp.SendCDP(QStringLiteral("{\"marker\":1}"));
    ASSERT_TRUE(sent.waitFor(2));
    EXPECT_EQ(sent.texts(),
              (std::vector<QByteArray>{
                  "{\"id\":" + QByteArray::number(answerId) +
                      R"(,"sessionId":"S1","method":"Runtime.evaluate","params":{"expression":)"
                      R"("window.__external_resolve(\"9\",false,\"payload too large\");","contextId":11}})",
                  "{\"marker\":1}"}));
    EXPECT_TRUE(bridge().globals.values.isEmpty());
}
