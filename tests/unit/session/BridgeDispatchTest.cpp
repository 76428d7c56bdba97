// The dispatcher without a browser: calls that are carried out but cannot be answered.
#include "bridge/Bridge.h"
#include "bridge/GlobalVars.h"
#include "bridge/Origins.h"
#include "browser/MessageProcessing.h"
#include "browser/Transport.h"
#include "shell/MainWindow.h"
#include "shell/MessageIds.h"
#include "tests/support/core/FormFixture.h"

#include <gtest/gtest.h>

using testsupport::FormFixture;

namespace {

class BridgeDispatch : public ::testing::Test {
  protected:
    void SetUp() override {
        f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n");
        f.dir.write("prompt1.txt", "p");
        f.build();
        ResetOriginsForTests();
        NoteContextOrigin(11, QStringLiteral("file://"));
        NoteContextOrigin(12, QStringLiteral("http://127.0.0.1:9"));
        g_GlobalVars.clear();
    }
    void TearDown() override {
        g_ExecContextId = 0;
        ResetOriginsForTests();
    }
    FormFixture f;
};

} // namespace

TEST_F(BridgeDispatch, AnEmptySessionRunsTheMethodButSendsNothing) {
    g_ExecContextId = 11;
    const int before = NextCDPId();
    OnBindingCalled(QString(), R"({"id":"1","method":"SetGlobalVar","params":{"key":"k","value":"v"}})");
    // A failing method is not answered either, and nothing escapes.
    OnBindingCalled(QString(), R"({"id":"2","method":"execScript","params":{"key":"../x.js"}})");
    EXPECT_EQ(NextCDPId(), before + 1); // no message id was drawn
    EXPECT_EQ(g_GlobalVars.value("k"), "v");
    const QString log = f.logText();
    EXPECT_EQ(log.count("OnBindingCalled: empty sessionId, skip resolve"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("OnBindingCalled method = [SetGlobalVar]"));
    EXPECT_TRUE(log.contains("execScript ../x.js"));
}

TEST_F(BridgeDispatch, UntrustedAndUnknownContextsAreRefusedWithoutTheirPayload) {
    for (int context : {12, 99, 0}) {
        g_ExecContextId = context;
        OnBindingCalled(QString(),
                        R"({"id":"1","method":"SetGlobalVar","params":{"key":"k","value":"s3cr3t"}})");
    }
    EXPECT_TRUE(g_GlobalVars.isEmpty());
    const QString log = f.logText();
    EXPECT_TRUE(
        log.contains("OnBindingCalled refused: method = [SetGlobalVar] origin = [http://127.0.0.1:9]"))
        << log.toStdString();
    EXPECT_EQ(log.count("OnBindingCalled refused: method = [SetGlobalVar] origin = []"), 2);
    EXPECT_FALSE(log.contains("s3cr3t"));
    EXPECT_FALSE(log.contains("OnBindingCalled payload ="));
    // The setting's origins, and "*", are trusted.
    SetConfiguredBridgeOrigins(QStringLiteral("http://127.0.0.1:9"));
    g_ExecContextId = 12;
    OnBindingCalled(QString(), R"({"id":"1","method":"SetGlobalVar","params":{"key":"a","value":"1"}})");
    SetConfiguredBridgeOrigins(QStringLiteral("*"));
    g_ExecContextId = 99;
    OnBindingCalled(QString(), R"({"id":"1","method":"SetGlobalVar","params":{"key":"b","value":"2"}})");
    EXPECT_EQ(g_GlobalVars.value("a"), "1");
    EXPECT_EQ(g_GlobalVars.value("b"), "2");
}

TEST_F(BridgeDispatch, AFailedAnswerIsLoggedAndEscapesNothing) {
    g_ExecContextId = 11;
    ASSERT_FALSE(g_CDPSocket.IsOpen()); // no connection: every send fails
    EXPECT_NO_THROW(
        OnBindingCalled("S1", R"({"id":"1","method":"SetGlobalVar","params":{"key":"k","value":"v"}})"));
    EXPECT_EQ(g_GlobalVars.value("k"), "v"); // what the method did stays done
    // The forwarded command fails in the method and its failure answer fails to go out.
    EXPECT_NO_THROW(
        OnBindingCalled("S1", R"({"id":"2","method":"CDP","params":{"cdpMethod":"Browser.getVersion"}})"));
    const QString log = f.logText();
    EXPECT_EQ(log.count("OnBindingCalled - Error WinHttpWebSocketSend failed"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("CDP forward req = Browser.getVersion (id "));
    EXPECT_FALSE(log.contains("CDP forward res ="));
}
