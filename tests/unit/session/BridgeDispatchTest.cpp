// The dispatcher without a browser: calls that are carried out but cannot be answered.
#include "bridge/BridgeRequest.h"
#include "platform/json/Json.h"
#include "shell/MainWindow.h"
#include "tests/support/core/FormFixture.h"

#include <gtest/gtest.h>

using testsupport::FormFixture;

namespace {

// The browser reports a new context of that origin.
void NoteContext(PageFrames& frames, int id, const QString& origin) {
    // Both values go into the JSON text as they are, so an origin with a quote or a backslash
    // would break it.
    const auto params =
        plat::json::Parse(QStringLiteral(R"({"context":{"id":%1,"origin":"%2"}})").arg(id).arg(origin));
    // This ASSERT ends only the helper. SetUp would go on with the context unknown, and tests that
    // call from it would fail later.
    ASSERT_TRUE(params.has_value());
    frames.OnExecutionContextCreated(&*params, QString());
}

class BridgeDispatch : public ::testing::Test {
  protected:
    void SetUp() override {
        // SaveLog=1 has to be in place before the build, since the settings are read there and
        // these tests judge the result by the log's text.
        f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n");
        f.dir.write("prompt1.txt", "p");
        form = f.build();
        NoteContext(form->frames, 11, QStringLiteral("file://"));
        NoteContext(form->frames, 12, QStringLiteral("http://127.0.0.1:9"));
    }
    FormFixture f;
    TForm1* form = nullptr;
};

} // namespace

TEST_F(BridgeDispatch, AnEmptySessionRunsTheMethodButSendsNothing) {
    ASSERT_TRUE(form->frames.OnBindingCalled(11)); // the routing noted a trusted caller
    // Asking for an id also draws one. If this call returns 5, the later call returns 6 when
    // nothing was sent between them, and 7 when one answer drew an id.
    const int before = form->cdp.NextCDPId();
    form->bridge.OnBindingCalled(QString(),
                                 R"({"id":"1","method":"SetGlobalVar","params":{"key":"k","value":"v"}})");
    // A failing method is not answered either, and nothing escapes.
    form->bridge.OnBindingCalled(QString(), R"({"id":"2","method":"execScript","params":{"key":"../x.js"}})");
    EXPECT_EQ(form->cdp.NextCDPId(), before + 1); // no message id was drawn
    EXPECT_EQ(form->bridge.globals.values.value("k"), "v");
    const QString log = f.logText();
    // One line for each of the two calls: the failing method reaches the same skip as the one that
    // succeeded.
    EXPECT_EQ(log.count("OnBindingCalled: empty sessionId, skip resolve"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("OnBindingCalled method = [SetGlobalVar]"));
    EXPECT_TRUE(log.contains("execScript ../x.js"));
}

TEST_F(BridgeDispatch, UntrustedAndUnknownContextsAreRefusedWithoutTheirPayload) {
    // Context 12 is known with a refused origin. 99 and 0 were never reported, so their refusals
    // carry an empty origin, which gives the two lines counted below.
    for (int context : {12, 99, 0})
        form->bridge.OnBindingCalled(
            QString(), R"({"id":"1","method":"SetGlobalVar","params":{"key":"k","value":"s3cr3t"}})",
            context);
    EXPECT_TRUE(form->bridge.globals.values.isEmpty());
    const QString log = f.logText();
    EXPECT_TRUE(
        log.contains("OnBindingCalled refused: method = [SetGlobalVar] origin = [http://127.0.0.1:9]"))
        << log.toStdString();
    EXPECT_EQ(log.count("OnBindingCalled refused: method = [SetGlobalVar] origin = []"), 2);
    EXPECT_FALSE(log.contains("s3cr3t"));
    EXPECT_FALSE(log.contains("OnBindingCalled payload ="));
    // The setting's origins, and "*", are trusted.
    form->frames.SetConfiguredBridgeOrigins(QStringLiteral("http://127.0.0.1:9"));
    // The same context 12 that was refused above now passes. The keys a and b differ so that each
    // of the two accepted calls leaves its own trace.
    form->bridge.OnBindingCalled(
        QString(), R"({"id":"1","method":"SetGlobalVar","params":{"key":"a","value":"1"}})", 12);
    form->frames.SetConfiguredBridgeOrigins(QStringLiteral("*"));
    // With "*" even context 99, which has no known origin, is accepted.
    form->bridge.OnBindingCalled(
        QString(), R"({"id":"1","method":"SetGlobalVar","params":{"key":"b","value":"2"}})", 99);
    EXPECT_EQ(form->bridge.globals.values.value("a"), "1");
    EXPECT_EQ(form->bridge.globals.values.value("b"), "2");
}

TEST_F(BridgeDispatch, AFailedAnswerIsLoggedAndEscapesNothing) {
    ASSERT_TRUE(form->frames.OnBindingCalled(11));
    ASSERT_FALSE(form->cdp.IsOpen()); // no connection: every send fails
    // The session is not empty here, so an answer is tried and its send fails.
    EXPECT_NO_THROW(form->bridge.OnBindingCalled(
        "S1", R"({"id":"1","method":"SetGlobalVar","params":{"key":"k","value":"v"}})"));
    EXPECT_EQ(form->bridge.globals.values.value("k"), "v"); // what the method did stays done
    // The forwarded command fails in the method and its failure answer fails to go out.
    EXPECT_NO_THROW(form->bridge.OnBindingCalled(
        "S1", R"({"id":"2","method":"CDP","params":{"cdpMethod":"Browser.getVersion"}})"));
    const QString log = f.logText();
    // One failed send for each call: the first loses a success answer, the second a failure
    // answer.
    EXPECT_EQ(log.count("OnBindingCalled - Error WinHttpWebSocketSend failed"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("CDP forward req = Browser.getVersion (id "));
    EXPECT_FALSE(log.contains("CDP forward res ="));
}

TEST_F(BridgeDispatch, APayloadOverTheLimitIsRefusedUnread) {
    ASSERT_TRUE(form->frames.OnBindingCalled(11)); // a trusted document
    QString payload = QStringLiteral(R"({"id":"9","method":"SetGlobalVar","params":{"key":"k","value":")");
    // The value alone fills the limit, so the payload exceeds it by the length of the JSON around
    // it. The caller is trusted, which leaves the size as the reason for the refusal.
    payload += QString(kMaxBridgePayload, u'x');
    payload += QStringLiteral(R"("}})");
    form->bridge.OnBindingCalled(QString(), payload);
    EXPECT_TRUE(form->bridge.globals.values.isEmpty());
    const QString log = f.logText();
    EXPECT_TRUE(log.contains(QStringLiteral("OnBindingCalled refused: method = [SetGlobalVar] payload of %1 "
                                            "characters over the limit of %2")
                                 .arg(payload.size())
                                 .arg(kMaxBridgePayload)))
        << log.left(2000).toStdString();
    EXPECT_FALSE(log.contains("OnBindingCalled payload ="));
}
