// Page-script calls through the bridge against a real headless browser.
#include "bridge/BridgeRequest.h"
#include "core/JsonText.h"
#include "shell/ProgramOwners.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/core/BrowserFixture.h"
#include "tests/support/core/OwnersProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testsupport::BrowserFixture;
using testsupport::FakeHttpServer;
using testsupport::HtmlPage;

namespace {

// Wraps the page's settle function so that every answer is recorded (id, its type,
// the flag, the payload, and the order of arrival) before it settles as usual.
const char* const kRecorder = R"JS(
(function () {
  if (window.__answers) return 'kept';
  var settle = window.__external_resolve;
  window.__answers = {};
  window.__order = [];
  window.__external_resolve = function (id, ok, payload) {
    window.__answers[id] = { type: typeof id, ok: ok, payload: payload };
    window.__order.push(id);
    return settle(id, ok, payload);
  };
  return 'installed';
})()
)JS";

// A folder of that name does not count; a link to a file does.
bool exists(const QString& path) {
    return QFileInfo(path).isFile();
}

// A page served by a server of its own, opened the way the operator opens pages.
class Bridge : public ::testing::Test {
  protected:
    void SetUp() override {
        server.SetReply("/p.html", HtmlPage("<html><body>bridge</body></html>"));
        server.SetReply("/q.html", HtmlPage("<html><body>second</body></html>"));
        ASSERT_TRUE(f.start()) << f.logText().toStdString();
        OwnersProbe::frames(*f.owners).ExpectOperatorNavigation();
        ASSERT_TRUE(f.navigate(server.Url("/p.html"))) << f.logText().toStdString();
    }

    // Settles the call's promise and tells how: "ok:" or "err:" and the JSON of the value.
    QString settle(const QString& call) {
        // Starting from a resolved promise puts the call inside a then, so an exception thrown by
        // the call itself also ends up as "err:". JSON.stringify keeps the types apart: the
        // boolean gives ok:true, the text gives ok:"ok".
        return f.eval(
            QStringLiteral("Promise.resolve().then(() => ") + call +
            QStringLiteral(").then(v => 'ok:' + JSON.stringify(v), e => 'err:' + JSON.stringify(e))"));
    }
    // Hands a request text to the binding as it is.
    void send(const QString& request) {
        // JsonQuote makes the request a JavaScript string literal, so quotes and broken JSON reach
        // the binding unchanged. The closing 'sent' gives the eval a value of its own, and the
        // answer is picked up later by answerOf.
        f.eval(QStringLiteral("window.nativeHost(") + JsonQuote(request) + QStringLiteral("); 'sent'"));
    }
    // The recorded answer of that id as JSON, or "none" when none came within the time.
    QString answerOf(const QString& id, int waitMs = 3000) {
        // Polls inside the page every 10 ms, because the answer arrives after the eval that sent
        // the request has returned. The __answers object exists once kRecorder has run in this
        // document, so a test must install that first. An answer to a request without an id is
        // found under the empty text.
        return f.eval(QStringLiteral("new Promise(r => { const end = Date.now() + %1; (function poll() {"
                                     " const a = window.__answers[%2];"
                                     " if (a) r(JSON.stringify(a)); else if (Date.now() > end) r('none');"
                                     " else setTimeout(poll, 10); })(); })")
                          .arg(waitMs)
                          .arg(JsonQuote(id)));
    }

    FakeHttpServer server;
    // Declared after the server and so destroyed before it: the browser is gone when the server it
    // loads from stops.
    BrowserFixture f;
};

} // namespace

TEST_F(Bridge, GlobalVariablesKeepTheirValuesAcrossDocuments) {
    EXPECT_EQ(settle("window.external.SetGlobalVar('A', 'one')"), "ok:true");
    EXPECT_EQ(settle("window.external.SetGlobalVar('A', 'two \"2\"\\n')"), "ok:true");
    EXPECT_EQ(settle("window.external.SetGlobalVar('zero', 0)"), "ok:true");
    EXPECT_EQ(settle("window.external.GetGlobalVar('A')"), "ok:\"two \\\"2\\\"\\n\"");
    EXPECT_EQ(settle("window.external.GetGlobalVar('a')"), "ok:\"\"");
    EXPECT_EQ(settle("window.external.GetGlobalVar('zero')"), "ok:\"0\"");
    EXPECT_EQ(f.eval("window.external.GetGlobalVarSync('zero')"), "0");
    EXPECT_EQ(OwnersProbe::bridge(*f.owners).globals.values.value("A"), "two \"2\"\n");

    OwnersProbe::frames(*f.owners).ExpectOperatorNavigation();
    ASSERT_TRUE(f.navigate(server.Url("/q.html")));
    EXPECT_EQ(settle("window.external.GetGlobalVar('zero')"), "ok:\"0\"");
    EXPECT_EQ(f.eval("window.external.GetGlobalVarSync('zero')"), "");
}

TEST_F(Bridge, AValueOfEightMebibytesIsLoggedStoredAndAnsweredUnchanged) {
    // Characters the page's JSON and the message's JSON escape, of one to four UTF-8 bytes.
    const QString unit =
        QStringLiteral("plain text 0123456789 \"quoted\" back\\slash\nline\ttab \u00e9\u3042\U0001F600 ");
    const qsizetype size = qsizetype(8) << 20;
    const QString big = unit.repeated(size / unit.size() + 1).left(size);
    ASSERT_FALSE(big.back().isHighSurrogate());
    // The request the page hands the binding is kept, to compare the log line with.
    EXPECT_EQ(f.eval(QStringLiteral("window.__big = ") + JsonQuote(unit) +
                     QStringLiteral(".repeat(%1).slice(0, %2);"
                                    "var send = window.nativeHost;"
                                    "window.nativeHost = function (r) { window.__sent = r; return send(r); };"
                                    "String(window.__big.length)")
                         .arg(size / unit.size() + 1)
                         .arg(size)),
              QString::number(size));
    EXPECT_EQ(settle("window.external.SetGlobalVar('big', window.__big)"), "ok:true");
    EXPECT_TRUE(OwnersProbe::bridge(*f.owners).globals.values.value("big") == big);
    const QString sent = f.eval(QStringLiteral("window.__sent"));
    ASSERT_TRUE(sent.contains(QStringLiteral("\"method\":\"SetGlobalVar\"")));

    QByteArray log;
    const QDir logDir(f.dir.file(QStringLiteral("log")));
    for (const QString& name : logDir.entryList({QStringLiteral("????????.txt")}, QDir::Files))
        log += f.dir.read(QStringLiteral("log/") + name);
    const QByteArray line = QStringLiteral(" OnBindingCalled payload = ").toUtf8() + sent.toUtf8() + "\r\n";
    EXPECT_EQ(log.count(line), 1);

    EXPECT_EQ(settle("window.external.GetGlobalVar('big').then(v => v === window.__big)"), "ok:true");
}

TEST_F(Bridge, ACallOverThePayloadLimitIsRejectedWithItsReason) {
    // The page's value alone is the limit: the request around it is longer.
    EXPECT_EQ(
        settle(QStringLiteral("window.external.SetGlobalVar('big', 'x'.repeat(%1))").arg(kMaxBridgePayload)),
        "err:\"payload too large\"");
    EXPECT_FALSE(OwnersProbe::bridge(*f.owners).globals.values.contains("big"));
    EXPECT_TRUE(f.logText().contains("OnBindingCalled refused: method = [SetGlobalVar] payload of "));
    // The next call is carried out as usual.
    EXPECT_EQ(settle("window.external.SetGlobalVar('small', 'v')"), "ok:true");
}

TEST_F(Bridge, PageAndBrowserActionsAnswerOk) {
    server.SetReply("/file.bin", HtmlPage("downloaded body"));
    const QString pdf = f.dir.file("caps/page.pdf");
    EXPECT_EQ(settle("window.external.SaveToPDF(" + JsonQuote(pdf) + ")"), "ok:\"ok\"");
    // A bare name gets the ending .png and lands in the folder out, whereas SaveToPDF above is
    // handed a full path.
    EXPECT_EQ(settle("window.external.SaveToPNG('shot')"), "ok:\"ok\"");
    const QString png = f.dir.file("out/shot.png");
    // The "ok" answers are not taken as proof that the files are there, so both are waited for.
    // Their first bytes then show that they hold a PDF and a PNG.
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return exists(pdf) && exists(png); }, 20000))
        << f.logText().toStdString();
    EXPECT_TRUE(f.dir.read("caps/page.pdf").startsWith("%PDF"));
    EXPECT_TRUE(f.dir.read("out/shot.png").startsWith("\x89PNG"));

    // The download has ended when the answer arrives.
    const QString target = f.dir.file("file.bin");
    EXPECT_EQ(settle("window.external.DownloadFile(" + JsonQuote(server.Url("/file.bin")) + ", " +
                     JsonQuote(target) + ")"),
              "ok:\"ok\"");
    EXPECT_EQ(f.dir.read("file.bin"), "downloaded body");

    f.dir.write("mark.sh", "#!/bin/sh\necho started > \"$1\"\n");
    // A script is started through its #! line, which needs the execute permission.
    QFile::setPermissions(f.dir.file("mark.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString marker = f.dir.file("marker.txt");
    EXPECT_EQ(settle("window.external.RunProgram(" + JsonQuote(f.dir.file("mark.sh")) + ", " +
                     JsonQuote(marker) + ")"),
              "ok:\"ok\"");
    // The program runs as a process of its own, so its marker file is waited for and not expected
    // at once.
    EXPECT_TRUE(BrowserFixture::pumpUntil([&] { return exists(marker); }, 10000));

    // Headless: no window to press the key in.
    EXPECT_EQ(settle("window.external.ShowDevTools()"), "ok:\"ok\"");
    EXPECT_TRUE(f.logText().contains("ShowDevTools(F12)"));
}

TEST_F(Bridge, RawDevToolsCommandsAreForwardedAndTheirRepliesNotLogged) {
    const QString browserLevel = settle("window.external.CDP('Browser.getVersion')");
    ASSERT_TRUE(browserLevel.startsWith("ok:{\"id\":")) << browserLevel.toStdString();
    EXPECT_TRUE(browserLevel.contains("\"product\":\"")) << browserLevel.toStdString();

    const QString onPage =
        f.eval("window.external.CDP('Runtime.evaluate', {expression: \"'sec' + 'ret' + "
               "'VALUE'\", returnByValue: true}, " +
               JsonQuote(OwnersProbe::page(*f.owners).SessionId()) + ").then(r => r.result.result.value)");
    EXPECT_EQ(onPage, "secretVALUE");
    // A page-level command without a session: the browser's error, answered true.
    EXPECT_EQ(
        f.eval(
            "window.external.CDP('Runtime.evaluate', {expression: '1'}).then(r => typeof r.error.message)"),
        "string");

    const QString log = f.logText();
    EXPECT_TRUE(log.contains("CDP forward req = Browser.getVersion (id ")) << log.toStdString();
    EXPECT_TRUE(log.contains("CDP forward res = Browser.getVersion (")) << log.toStdString();
    EXPECT_TRUE(log.contains("CDP session forward req = Runtime.evaluate (id "));
    EXPECT_TRUE(log.contains("CDP session forward res = Runtime.evaluate ("));
    EXPECT_FALSE(log.contains("secretVALUE"));
    EXPECT_FALSE(log.contains("\"product\""));
}

TEST_F(Bridge, NestedCallsAreAnsweredInTheOrderTheyFinish) {
    const QString order =
        f.eval("(async () => { const order = [];"
               " const slow = window.external.CDP('Runtime.evaluate', {expression:"
               " 'new Promise(r => setTimeout(() => r(1), 1500))', awaitPromise: true}, " +
               JsonQuote(OwnersProbe::page(*f.owners).SessionId()) +
               ").then(() => order.push('cdp'));"
               " await new Promise(r => setTimeout(r, 300));"
               " const quick = window.external.SetGlobalVar('n', '1').then(() => order.push('set'));"
               " await Promise.all([slow, quick]); return order.join(','); })()");
    EXPECT_EQ(order, "set,cdp");
    EXPECT_EQ(OwnersProbe::bridge(*f.owners).globals.values.value("n"), "1");
}

TEST_F(Bridge, StepsAndUnknownMethods) {
    EXPECT_EQ(settle("window.excmd.stepDone()"), "ok:\"ok\"");
    EXPECT_TRUE(
        BrowserFixture::pumpUntil([&] { return f.logText().contains("WndProc:WM_APP_STEP_DONE"); }, 5000));
    EXPECT_EQ(settle("window.excmd.stepFail('why')"), "err:\"unknown method\"");
    EXPECT_FALSE(OwnersProbe::steps(*f.owners).FStepWaiting);

    ASSERT_EQ(f.eval(kRecorder), "installed");
    const struct {
        const char* request;
        const char* id;
        const char* answer;
    } cases[] = {
        {R"({"id":"u1","method":"setglobalvar","params":{"key":"k"}})", "u1",
         R"({"type":"string","ok":false,"payload":"unknown method"})"},
        {R"({"id":"u2","method":"","params":{}})", "u2",
         R"({"type":"string","ok":false,"payload":"unknown method"})"},
        {R"({"id":"u3"})", "u3", R"({"type":"string","ok":false,"payload":"unknown method"})"},
        // A numeric id comes back as a string.
        {R"({"id":7,"method":"GetGlobalVar","params":{"key":"k"}})", "7",
         R"({"type":"string","ok":true,"payload":""})"},
        {R"({"id":true,"method":"GetGlobalVar","params":{"key":"k"}})", "true",
         R"({"type":"string","ok":true,"payload":""})"},
        // Params that are no object: every parameter reads as the empty text.
        {R"({"id":"arr","method":"SetGlobalVar","params":["k","v"]})", "arr",
         R"({"type":"string","ok":true,"payload":true})"},
        {R"({"method":"SetGlobalVar","params":{"key":"noid","value":"x"}})", "",
         R"({"type":"string","ok":true,"payload":true})"},
    };
    for (const auto& c : cases) {
        send(QString::fromUtf8(c.request));
        EXPECT_EQ(answerOf(QString::fromUtf8(c.id)), QString::fromUtf8(c.answer)) << c.request;
    }
    EXPECT_TRUE(OwnersProbe::bridge(*f.owners).globals.values.contains(""));
    EXPECT_EQ(OwnersProbe::bridge(*f.owners).globals.values.value(""), "");
    EXPECT_EQ(OwnersProbe::bridge(*f.owners).globals.values.value("noid"), "x");
    EXPECT_TRUE(f.logText().contains("OnBindingCalled method = []"));

    // Payloads that are no JSON object are never answered.
    const int before = f.eval("window.__order.length").toInt();
    for (const char* bad : {"not json", "[1,2]", "\"text\"", ""})
        send(QString::fromUtf8(bad));
    send(R"({"id":"after","method":"GetGlobalVar","params":{"key":"noid"}})");
    EXPECT_EQ(answerOf("after"), R"({"type":"string","ok":true,"payload":"x"})");
    EXPECT_EQ(f.eval("window.__order.length").toInt(), before + 1);
    EXPECT_TRUE(f.logText().contains("OnBindingCalled payload = not json"));
}

TEST_F(Bridge, FailuresRejectWithTheWholeMessage) {
    // A path error, its message holding quotes and a line break.
    EXPECT_EQ(settle("window.external.RunProgram('say \"hi\"\\n<x>', '')"),
              "err:\"Illegal characters in path: say \\\"hi\\\"\\n<x>\"");
    // The text passes through several escapes: four backslashes here are two in the file and one
    // in the thrown text, and JSON.stringify in settle doubles that one again. The expected answer
    // shows that quotes, line break and backslash all survive.
    f.dir.write("include/throws.js", "throw 'bad \"quote\"\\n\\\\ next line';\n");
    EXPECT_EQ(settle("window.external.execScript('throws.js')"),
              "err:\"JS exception: bad \\\"quote\\\"\\n\\\\ next line\"");
    f.dir.write("include/error.js", "throw new Error('from error');\n");
    const QString error = settle("window.external.execScript('error.js')");
    // Just the beginning is compared, because a stack trace may follow the text of an Error
    // object.
    EXPECT_TRUE(error.startsWith("err:\"JS exception: Error: from error")) << error.toStdString();
}

TEST_F(Bridge, IncludeScriptsStayInTheirFolder) {
    OwnersProbe::tokens(*f.owners).SetToken("tok_where", "from a token");
    f.dir.write("include/sub/tagged.js", "window.__tagged = '<#tok_where>|<#tok_none>';\n");
    f.dir.write("outside.js", "window.__escaped = 1;\n");
    f.dir.write("include/empty.js", "");
    EXPECT_EQ(settle("window.external.execScript('sub/tagged.js')"), "ok:\"ok\"");
    EXPECT_EQ(f.eval("window.__tagged"), "from a token|");
    EXPECT_EQ(f.eval("delete window.__tagged; 'x'"), "x");
    EXPECT_EQ(settle("window.external.execScript('sub\\\\tagged.js')"), "ok:\"ok\"");
    EXPECT_EQ(f.eval("window.__tagged"), "from a token|");
    EXPECT_EQ(settle("window.external.execScript('empty.js')"), "ok:\"ok\"");
    EXPECT_EQ(settle("window.external.execScript('')"), "ok:\"ok\"");

    const struct {
        const char* name;
        const char* answer;
    } refused[] = {{"../outside.js", "err:\"path not allowed: ../outside.js\""},
                   {"sub/../../outside.js", "err:\"path not allowed: sub/../../outside.js\""},
                   {"..\\\\outside.js", "err:\"path not allowed: ..\\\\outside.js\""},
                   {"/etc/passwd", "err:\"path not allowed: /etc/passwd\""},
                   {"a:b", "err:\"path not allowed: a:b\""},
                   {"missing.js", "err:\"script file not found: missing.js\""},
                   {"sub", "err:\"script file not found: sub\""}};
    for (const auto& c : refused)
        EXPECT_EQ(settle(QStringLiteral("window.external.execScript('") + c.name + "')"), c.answer) << c.name;
    EXPECT_EQ(f.eval("typeof window.__escaped"), "undefined");
    EXPECT_TRUE(f.logText().contains("execScript ../outside.js"));
}

TEST_F(Bridge, ALinkOutOfTheIncludeFolderIsRefusedWhoeverNamesIt) {
    testsupport::TempDir elsewhere;
    elsewhere.write("x.js", "window.__escaped = 1;\n");
    f.dir.write("include/in.js", "window.__inside = (window.__inside || 0) + 1;\n");
    ASSERT_TRUE(QFile::link(elsewhere.file("x.js"), f.dir.file("include/lout.js")));
    ASSERT_TRUE(QFile::link(f.dir.file("include/in.js"), f.dir.file("include/lin.js")));
    // The bridge's method and the native command give the same refusal.
    EXPECT_EQ(settle("window.external.execScript('lout.js')"), "err:\"path not allowed: lout.js\"");
    EXPECT_EQ(settle("window.external.ExecuteNative('execScript=lout.js')"),
              "err:\"path not allowed: lout.js\"");
    // An include step (and the load-end script) runs nothing and says why.
    OwnersProbe::page(*f.owners).IncludeJS("lout.js");
    EXPECT_TRUE(f.logText().contains("IncludeJS error: path not allowed: lout.js"))
        << f.logText().toStdString();
    OwnersProbe::page(*f.owners).IncludeJS("../outside.js");
    EXPECT_TRUE(f.logText().contains("IncludeJS error: path not allowed: ../outside.js"));
    EXPECT_EQ(f.eval("typeof window.__escaped"), "undefined");
    // A link that stays inside runs, by each way.
    EXPECT_EQ(settle("window.external.execScript('lin.js')"), "ok:\"ok\"");
    EXPECT_EQ(settle("window.external.ExecuteNative('execScript=lin.js')"), "ok:\"ok\"");
    OwnersProbe::page(*f.owners).IncludeJS("lin.js");
    EXPECT_EQ(f.eval("window.__inside"), "3");
}

TEST(BridgeOrigins, CallsFromUntrustedDocumentsAreRefused) {
    FakeHttpServer other;
    other.SetReply("/evil.html", HtmlPage("<html><body>elsewhere</body></html>"));
    other.SetReply("/payload.bin", HtmlPage("should not be fetched"));
    BrowserFixture f;
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    // The page's own navigation, not the operator's.
    ASSERT_TRUE(f.navigate(other.Url("/evil.html")));
    f.dir.write("mark.sh", "#!/bin/sh\necho started > \"$1\"\n");
    QFile::setPermissions(f.dir.file("mark.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString marker = f.dir.file("marker.txt");
    const QString target = f.dir.file("stolen.bin");
    const auto settle = [&](const QString& call) {
        return f.eval(
            QStringLiteral("Promise.resolve().then(() => ") + call +
            QStringLiteral(").then(v => 'ok:' + JSON.stringify(v), e => 'err:' + JSON.stringify(e))"));
    };
    // The secret is joined in the page, so only a logged payload could hold it whole.
    EXPECT_EQ(settle("window.external.RunProgram(" + JsonQuote(f.dir.file("mark.sh")) + ", " +
                     JsonQuote(marker) + " + ' SEC' + 'RET42')"),
              "err:\"origin not allowed\"");
    EXPECT_EQ(settle("window.external.DownloadFile(" + JsonQuote(other.Url("/payload.bin")) + ", " +
                     JsonQuote(target) + ")"),
              "err:\"origin not allowed\"");
    EXPECT_EQ(settle("window.external.SetGlobalVar('k', 'SEC' + 'RET42')"), "err:\"origin not allowed\"");
    EXPECT_EQ(settle("window.excmd.stepDone()"), "err:\"origin not allowed\"");
    EXPECT_EQ(f.eval("window.external.Quit(); 'sent'"), "sent");
    BrowserFixture::pumpUntil([&] { return f.logText().contains("method = [Quit]"); }, 5000);
    BrowserFixture::pumpUntil([] { return false; }, 500);

    EXPECT_FALSE(exists(marker));
    EXPECT_FALSE(exists(target));
    EXPECT_TRUE(OwnersProbe::bridge(*f.owners).globals.values.isEmpty());
    for (const auto& r : other.Requests())
        EXPECT_NE(r.target, "/payload.bin");
    const QString log = f.logText();
    const QString origin = other.Url("");
    for (const char* method : {"RunProgram", "DownloadFile", "SetGlobalVar", "StepDone", "Quit"})
        EXPECT_TRUE(log.contains(QStringLiteral("OnBindingCalled refused: method = [") + method +
                                 QStringLiteral("] origin = [") + origin + QLatin1Char(']')))
            << method << "\n"
            << log.toStdString();
    EXPECT_FALSE(log.contains("SECRET42"));
    EXPECT_FALSE(log.contains("OnBindingCalled payload ="));
    EXPECT_FALSE(log.contains("WndProc:WM_APP_STEP_DONE"));
    EXPECT_FALSE(log.contains("CloseBrowserAndExit - begin"));
}

TEST(BridgeQuit, QuitClosesTheProgramWithoutAnAnswer) {
    FakeHttpServer server;
    server.SetReply("/p.html", HtmlPage("<html><body>quit</body></html>"));
    BrowserFixture f;
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    // The address field's navigation: the operator's.
    f.owners->OpenAddress(server.Url("/p.html"));
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return !OwnersProbe::steps(*f.owners).FStepWaiting; }, 20000))
        << f.logText().toStdString();
    EXPECT_EQ(f.eval("setTimeout(() => window.external.Quit(), 100); 'later'"), "later");
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return f.window->closeAsked; }, 20000))
        << f.logText().toStdString();
    const QString log = f.logText();
    EXPECT_TRUE(log.contains("OnBindingCalled method = [Quit]"));
    EXPECT_TRUE(log.contains("CloseBrowserAndExit - begin"));
    EXPECT_TRUE(log.contains("CloseBrowserAndExit - WS closed"));
    EXPECT_FALSE(log.contains("OnBindingCalled: empty sessionId"));
    EXPECT_FALSE(log.contains("OnBindingCalled - Error"));
}

TEST_F(Bridge, ACallMadeWhileThePageLoadsIsAnswered) {
    ASSERT_EQ(settle("window.external.SetGlobalVar('early', 'v')"), "ok:true");
    // The page calls during its parse, before the bridge script's second run in the document.
    server.SetReply(
        "/early.html",
        HtmlPage("<html><body><script>window.__early = 'pending';"
                 "window.external.GetGlobalVar('early').then(v => { window.__early = 'got:' + v; },"
                 " e => { window.__early = 'rejected:' + JSON.stringify(e); });</script>"
                 "<p>early</p></body></html>"));
    OwnersProbe::frames(*f.owners).ExpectOperatorNavigation();
    ASSERT_TRUE(f.navigate(server.Url("/early.html")));
    EXPECT_TRUE(BrowserFixture::pumpUntil([&] { return f.eval("window.__early") == "got:v"; }, 5000))
        << f.eval("window.__early").toStdString();
    EXPECT_EQ(f.eval("typeof window.external.GetGlobalVar"), "function");
}

TEST(BridgeOrigins, RefusalsOfAForeignFrameAreLoggedAtABoundedRateAndCounted) {
    constexpr int kCalls = 3000;
    FakeHttpServer home;
    FakeHttpServer other;
    // The foreign frame calls the bridge many times at once and tells the page how many were
    // refused once every call has been answered.
    other.SetReply("/frame.html",
                   HtmlPage("<html><body><script>var calls = [];"
                            "for (var i = 0; i < " +
                            QByteArray::number(kCalls) +
                            "; ++i) calls.push(window.external.SetGlobalVar('k', 'v'));"
                            "Promise.allSettled(calls).then(function (r) {"
                            " parent.postMessage(r.filter(function (x) { return x.status === 'rejected'; })"
                            ".length, '*'); });</script></body></html>"));
    home.SetReply("/p.html", HtmlPage("<html><body><script>window.addEventListener('message',"
                                      " function (e) { window.__refused = e.data; });</script>"
                                      "<iframe src=\"" +
                                      other.Url("/frame.html").toUtf8() + "\"></iframe></body></html>"));
    BrowserFixture f;
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    OwnersProbe::frames(*f.owners).ExpectOperatorNavigation();
    ASSERT_TRUE(f.navigate(home.Url("/p.html")));
    ASSERT_TRUE(BrowserFixture::pumpUntil(
        [&] { return f.eval("String(window.__refused)") != QLatin1String("undefined"); }, 120000));
    EXPECT_EQ(f.eval("String(window.__refused)"), QString::number(kCalls));

    const QString origin = other.Url("");
    const QString full =
        QStringLiteral("OnBindingCalled refused: method = [SetGlobalVar] origin = [") + origin + u']';
    const QRegularExpression unlogged(
        QStringLiteral("OnBindingCalled refused: calls not logged = \\[(\\d+)\\] "
                       "origin = \\[") +
        QRegularExpression::escape(origin) + QStringLiteral("\\]"));
    int fullLines = 0;
    int counted = 0;
    // Every refusal is in the log, written or counted, once the last count is due.
    BrowserFixture::pumpUntil(
        [&] {
            const QString log = f.logText();
            fullLines = int(log.count(full));
            counted = 0;
            for (auto m = unlogged.globalMatch(log); m.hasNext();)
                counted += m.next().captured(1).toInt();
            return fullLines + counted == kCalls;
        },
        5000);
    EXPECT_EQ(fullLines + counted, kCalls);
    // The first few, then about one a second while the calls come.
    EXPECT_GE(fullLines, 5);
    EXPECT_LT(fullLines, kCalls / 10);
}
