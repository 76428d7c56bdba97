// Pieces of the browser session that need no browser.
#include "browser/BridgeScript.h"
#include "browser/BrowserLaunch.h"
#include "browser/BrowserProcess.h"
#include "browser/BrowserSession.h"
#include "browser/PageSessionEvaluation.h"
#include "platform/text/Exception.h"

#include <gtest/gtest.h>

namespace {

// Runs f and gives its outcome as text, so one EXPECT_EQ checks both that it threw and with which
// message. Only plat::Exception is caught; another type escapes to GoogleTest, which fails the
// test. When nothing is thrown, the fixed text at the end makes the comparison fail visibly.
QString throwsMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const plat::Exception& e) {
        return e.message();
    }
    return QStringLiteral("(no exception)");
}

} // namespace

TEST(BrowserArguments, HeadlessOnlyWhenTheWindowIsOffAndNoSandboxOnlyForRoot) {
    // The profile folder holds a blank and still stays one unquoted list element, because a
    // QStringList keeps each argument separate.
    const QStringList shown = BrowserArguments(9222, "/p dir", 1, false);
    EXPECT_EQ(shown, (QStringList{"--remote-debugging-port=9222", "--user-data-dir=/p dir",
                                  "--disable-backgrounding-occluded-windows",
                                  "--disable-renderer-backgrounding", "--new-window", "about:blank"}));
    // The values 1 and 2 for the window must give the same list; only 0, below, adds --headless.
    EXPECT_EQ(BrowserArguments(9222, "/p", 2, false), BrowserArguments(9222, "/p", 1, false));
    const QStringList headless = BrowserArguments(9333, "/p", 0, true);
    // Only the first four arguments and the last one are pinned here, so the switches in between
    // may change without breaking this check.
    EXPECT_EQ(headless.mid(0, 4), (QStringList{"--remote-debugging-port=9333", "--headless",
                                               "--user-data-dir=/p", "--no-sandbox"}));
    EXPECT_EQ(headless.last(), "about:blank");
}

TEST(BrowserLaunch, AMissingProgramIsReportedAndNothingIsStored) {
    BrowserProcess browser;
    browser.FChromeExe = "/nonexistent/chrome";
    browser.FProfileDir = "/tmp/x";
    browser.FCdpPort = 1;
    QString error;
    EXPECT_FALSE(browser.LaunchChrome(&error));
    EXPECT_EQ(error, "No such file or directory (the browser program \"/nonexistent/chrome\")");
    EXPECT_EQ(browser.FChromeProcess, nullptr);
    EXPECT_EQ(browser.ChromePid, 0u);
}

TEST(VersionEndpoint, TheThreeFailuresAndTheUrl) {
    EXPECT_EQ(WsUrlFromVersionBody(
                  R"({"Browser":"x","webSocketDebuggerUrl":"ws://127.0.0.1:1/devtools/browser/a"})"),
              "ws://127.0.0.1:1/devtools/browser/a");
    // Each body fails at a different stage: {} is an object without the member, [] is valid JSON
    // of the wrong kind, and <html> does not parse at all. Separate messages keep the stages
    // apart.
    EXPECT_EQ(throwsMessage([] { WsUrlFromVersionBody("{}"); }), "webSocketDebuggerUrl not found");
    EXPECT_EQ(throwsMessage([] { WsUrlFromVersionBody("[]"); }), "JSON root is not an object");
    EXPECT_EQ(throwsMessage([] { WsUrlFromVersionBody("<html>"); }), "Invalid JSON from /json/version");
}

TEST(GetTargets, PicksPagesByTheFilter) {
    // The list mixes pages with entries that must be passed over. The numeric id and the bare
    // string stand before P2, so the search has to get past both without failing.
    const QString reply = R"({"id":1001,"result":{"targetInfos":[
        {"targetId":"W","type":"service_worker","url":"https://a/"},
        {"targetId":"P1","type":"page","url":"https://first/"},
        {"targetId":7,"type":"page","url":"https://numeric-id/"},
        "junk",
        {"targetId":"P2","type":"page","url":"https://second/x"},
        {"targetId":"P3","type":"Page","url":"https://second/y"}]}})";
    // With an empty filter the first page wins: W comes earlier, but its type is service_worker.
    EXPECT_EQ(getTargets(reply, ""), "P1");
    EXPECT_EQ(getTargets(reply, "second"), "P2");
    // A filter that matches no page falls back to the first page instead of giving an empty id.
    EXPECT_EQ(getTargets(reply, "nowhere"), "P1");
    // An empty target list is a valid answer and gives an empty id, while a missing list or one
    // that is not an array, as below, raises.
    EXPECT_EQ(getTargets(R"({"result":{"targetInfos":[]}})", ""), "");
    EXPECT_EQ(throwsMessage([] { getTargets("not json", ""); }), "getTargets: JSON parse error");
    EXPECT_EQ(throwsMessage([] { getTargets(R"({"method":"Target.targetCreated"})", ""); }),
              "getTargets: targetInfos missing");
    EXPECT_EQ(throwsMessage([] { getTargets(R"({"result":{"targetInfos":{}}})", ""); }),
              "getTargets: targetInfos missing");
}

TEST(BridgeScript, IsAsciiAndEscapedForANewDocument) {
    const QString script = BridgeScriptText();
    ASSERT_FALSE(script.isEmpty());
    for (const QChar c : script)
        ASSERT_LT(c.unicode(), 128) << "non-ASCII in the bridge script";
    // One input covers each rule: backslash and quote gain a backslash, the carriage return is
    // dropped, and line feed and tab become \n and \t. So \r\n shrinks to a single \n.
    const QString escaped = EscapedBridgeScript(QStringLiteral("a\\b\"c\r\nd\te"));
    EXPECT_EQ(escaped, QStringLiteral("a\\\\b\\\"c\\nd\\te"));
    // The real script must come out without a raw line feed, since a JSON string may not contain
    // one.
    EXPECT_FALSE(EscapedBridgeScript(script).contains(QLatin1Char('\n')));
}

TEST(EvalReply, ValueTextByType) {
    // The raw literals keep their backslashes, so \n reaches the parser as a JSON escape and comes
    // out as a line feed. The type decides the text: null has the type object and gives [object],
    // as undefined does, while NaN has no value member and gives an empty string.
    const struct {
        const char* reply;
        const char* text;
    } cases[] = {
        {R"({"id":1,"result":{"result":{"type":"string","value":"x\ny"}}})", "x\ny"},
        {R"({"id":1,"result":{"result":{"type":"number","value":2}}})", "2"},
        {R"({"id":1,"result":{"result":{"type":"number","value":0.5}}})", "0.5"},
        {R"({"id":1,"result":{"result":{"type":"number","unserializableValue":"NaN"}}})", ""},
        {R"({"id":1,"result":{"result":{"type":"boolean","value":false}}})", "false"},
        {R"({"id":1,"result":{"result":{"type":"object","subtype":"null","value":null}}})", "[object]"},
        {R"({"id":1,"result":{"result":{"type":"undefined"}}})", "[object]"},
        {R"({"id":1,"result":{"result":{"type":"string"}}})", ""},
        {R"({"id":1,"error":{"code":-32000,"message":"No session"}})", ""},
        {R"({"error":"timeout"})", ""},
        {"not json", ""},
        // A string value that mentions the member name is a value, not an exception.
        {R"({"id":1,"result":{"result":{"type":"string","value":"\"exceptionDetails\""}}})",
         "\"exceptionDetails\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvalReplyValue(QString::fromUtf8(c.reply)), QString::fromUtf8(c.text)) << c.reply;
    // An exceptionDetails member beside the inner result raises even though a result is present.
    // The message begins with the reply itself; only its start is compared.
    EXPECT_TRUE(throwsMessage([] {
                    EvalReplyValue(
                        R"({"id":1,"result":{"result":{"type":"object"},"exceptionDetails":{"text":"x"}}})");
                }).startsWith("JS exception: {\"id\":1"));
}

TEST(EvalRequest, HasThePartsInOrder) {
    // The request is compared as exact text, blanks included, so reformatting it breaks this test.
    // The quote in a"b must arrive escaped, or it would end the expression string early.
    EXPECT_EQ(EvalRequest(3001, "S1", "a\"b"),
              "{\"id\":3001, \"sessionId\":\"S1\", \"method\":\"Runtime.evaluate\", \"params\":{   "
              "\"expression\":\"a\\\"b\","
              "   \"awaitPromise\":true,   \"returnByValue\":true,   \"userGesture\":true }}");
}
