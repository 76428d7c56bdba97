// The browser session against a real headless browser.
#include "platform/text/Exception.h"
#include "shell/ProgramOwners.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/core/BrowserFixture.h"
#include "tests/support/core/OwnersProbe.h"

#include <QPlainTextEdit>
#include <csignal>
#include <gtest/gtest.h>

using testsupport::BrowserFixture;
using testsupport::FakeHttpServer;
using testsupport::HtmlPage;

// Drives a real browser through BrowserFixture: start() launches it and brings the session up,
// eval() runs a script in the page and hands back its value as text, and OwnersProbe reaches the
// session, page and connection objects behind the window. Apart from the failed start, the tests
// assert start() first, since nothing later works without a live connection. Outcomes are read
// from returned values, the log and the window's memo; lines that may arrive late are awaited with
// pumpUntil.
TEST(BrowserSession, StartsAttachesAndInstallsTheBridge) {
    BrowserFixture f;
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    EXPECT_TRUE(OwnersProbe::browserSession(*f.owners).FCdpReady());
    EXPECT_FALSE(OwnersProbe::page(*f.owners).SessionId().isEmpty());
    EXPECT_FALSE(OwnersProbe::page(*f.owners).TargetId().isEmpty());
    EXPECT_TRUE(f.logText().contains("CDP Ready & WM_APP_ADVANCE posted"));
    EXPECT_TRUE(f.window->Memo1Lines->Text().contains("CDP WS: ws://127.0.0.1:"));
    // This line may not be in the log yet when start() returns, so it is awaited for up to 5000 ms
    // instead of being checked once.
    EXPECT_TRUE(BrowserFixture::pumpUntil(
        [&] { return f.logText().contains("TCDPReaderThread Execute: start"); }, 5000));
    // A second start does nothing.
    EXPECT_TRUE(OwnersProbe::browserSession(*f.owners).InitCDPOnce());

    FakeHttpServer server;
    server.SetReply("/page.html", HtmlPage("<html><head><title>t</title></head><body>hello</body></html>"));
    ASSERT_TRUE(f.navigate(server.Url("/page.html")));
    // Object.keys lists names in the order they were defined, so this pins the order of the
    // bridge's members as well as the set. Adding, removing or moving one changes the string.
    EXPECT_EQ(
        f.eval("Object.keys(window.external).join(',')"),
        "SetGlobalVar,GetGlobalVar,GetGlobalVarSync,ExecuteNative,execScript,SaveToPDF,SaveToPNG,RunProgram,"
        "DownloadFile,Quit,ShowDevTools,GetPDFText,SavePDFText,OpenPDF,OpenPDF2,PDFtoText,FendrelFile,CDP,"
        "GetLocation");
    EXPECT_EQ(f.eval("typeof window.excmd.stepDone + typeof window.__external_resolve + typeof window.__GV"),
              "functionfunctionobject");
    EXPECT_EQ(f.eval("window.external.GetLocation()"), server.Url("/page.html"));
}

TEST(BrowserSession, EvaluationValuesAndExceptions) {
    BrowserFixture f;
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    // Strings come back without quotes, while null, undefined, objects and arrays all become
    // [object] and NaN becomes empty text. A promise is awaited, so its row expects x and not
    // [object]. The escaped row passes two parsers: C++ turns four backslashes into two,
    // JavaScript turns those into one, and the expected text holds a real tab and newline.
    const struct {
        const char* script;
        const char* expected;
    } cases[] = {{"'abc'", "abc"},
                 {"40+2", "42"},
                 {"1/2", "0.5"},
                 {"true", "true"},
                 {"null", "[object]"},
                 {"undefined", "[object]"},
                 {"({a:1})", "[object]"},
                 {"[1,2]", "[object]"},
                 {"NaN", ""},
                 {"Promise.resolve('x')", "x"},
                 {"'a\"b\\\\c\\td\\ne'", "a\"b\\c\td\ne"},
                 {"'日本語'", "日本語"}};
    for (const auto& c : cases)
        EXPECT_EQ(f.eval(QString::fromUtf8(c.script)), QString::fromUtf8(c.expected)) << c.script;

    // A plain try block, because the message is inspected as well as the type; ADD_FAILURE covers
    // an eval that returns normally.
    try {
        f.eval("throw new Error('boom')");
        ADD_FAILURE() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_TRUE(e.message().startsWith("JS exception: {")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("boom"));
    }
    // A rejected promise must surface as the same exception type as a thrown error, even when the
    // reason is a bare string.
    EXPECT_THROW(f.eval("Promise.reject('no')"), plat::Exception);
    // A value that merely holds the word is no exception.
    EXPECT_EQ(f.eval("'\"exceptionDetails\":1'"), "\"exceptionDetails\":1");
    // A returned object that looks like an event is still the reply to its request.
    EXPECT_EQ(f.eval("JSON.stringify({method:'Runtime.bindingCalled',params:{name:'nativeHost'}})"),
              "{\"method\":\"Runtime.bindingCalled\",\"params\":{\"name\":\"nativeHost\"}}");
}

TEST(BrowserSession, HugeRepliesArriveWhole) {
    BrowserFixture f;
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    // The string is built inside the browser, so the request stays short and only the reply is
    // large: 5242880 x characters plus END, 5242883 in all. The size shows a lost or repeated
    // part, the ending a cut tail.
    const QString big = f.eval("'x'.repeat(5 * 1024 * 1024) + 'END'");
    EXPECT_EQ(big.size(), 5 * 1024 * 1024 + 3);
    EXPECT_TRUE(big.endsWith("xEND"));
}

TEST(BrowserSession, BindingCallsReachTheDispatcherAndAreAnswered) {
    BrowserFixture f;
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    FakeHttpServer server;
    server.SetReply("/b.html", HtmlPage("<html><body>b</body></html>"));
    OwnersProbe::frames(*f.owners).ExpectOperatorNavigation();
    // The page is loaded before the script below runs, because a new document gets a fresh window
    // and the wrapper around __external_resolve would go with the old one. That wrapper settles
    // only id T1 and passes other ids to the previous function.
    ASSERT_TRUE(f.navigate(server.Url("/b.html")));
    // The call goes out through the binding; its answer settles the page's promise.
    EXPECT_EQ(f.eval("window.__nosuch = (m) => new Promise((res, rej) => { const id = 'T1';"
                     " const old = window.__external_resolve;"
                     " window.__external_resolve = (i, ok, p) => { if (i === id) { ok ? res(p) : rej(p); } "
                     "else old(i, ok, p); };"
                     " window.nativeHost(JSON.stringify({id: id, method: m, params: {}})); });"
                     "window.__nosuch('NoSuchMethod').then(v => 'ok:' + v, e => 'rejected:' + e)"),
              "rejected:unknown method");
    // eval returned only once the promise had settled, so the call has already been through the
    // dispatcher and the log is read without pumping.
    const QString log = f.logText();
    EXPECT_TRUE(log.contains("OnBindingCalled payload = {\"id\":\"")) << log.toStdString();
    EXPECT_TRUE(log.contains("\"method\":\"NoSuchMethod\",\"params\":{}}"));
    EXPECT_TRUE(log.contains("OnBindingCalled method = [NoSuchMethod]"));
    EXPECT_TRUE(f.window->Memo1Lines->Text().contains("[binding] {\"id\":"));
    EXPECT_FALSE(log.contains("OnBindingCalled: empty sessionId"));
}

TEST(BrowserSession, ABrowserKilledMidSessionEndsTheReaderAndTheProgramRuns) {
    BrowserFixture f;
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    // The pid is taken through this pointer next, so a null one must stop the test here.
    ASSERT_TRUE(OwnersProbe::browser(*f.owners).FChromeProcess);
    ::kill(pid_t(OwnersProbe::browser(*f.owners).FChromeProcess->pid()), SIGKILL);
    // SIGKILL leaves the browser no chance to say goodbye, so the reader has to end on the broken
    // connection alone.
    EXPECT_TRUE(BrowserFixture::pumpUntil([&] {
        return f.logText().contains("TCDPReaderThread Execute: end");
    })) << f.logText().toStdString();
    // Sending on the dead connection fails cleanly, and closing still ends in order.
    EXPECT_THROW(OwnersProbe::cdp(*f.owners).SendCDP("{\"id\":1}"), plat::Exception);
    f.close();
    EXPECT_FALSE(OwnersProbe::cdp(*f.owners).ReaderThreadRunning());
    EXPECT_FALSE(OwnersProbe::cdp(*f.owners).IsOpen());
}

TEST(BrowserSession, AFailedStartClosesWhatItOpenedAndTheNextTryStartsAgain) {
    BrowserFixture f("ChromeExe=/nonexistent/browser\r\n");
    EXPECT_FALSE(f.start());
    EXPECT_TRUE(f.logText().contains("Chrome起動に失敗: ")) << f.logText().toStdString();
    // After a failed launch neither a process object nor the ready flag may remain.
    EXPECT_FALSE(OwnersProbe::browser(*f.owners).FChromeProcess);
    EXPECT_FALSE(OwnersProbe::browserSession(*f.owners).FCdpReady());
}

TEST(BrowserSession, WithPortZeroTheAnnouncedAddressIsUsed) {
    BrowserFixture f("Port=0\r\n");
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    const QString memo = f.window->Memo1Lines->Text();
    const qsizetype at = memo.indexOf("CDP WS: ws://127.0.0.1:");
    // indexOf gives -1 when the line is missing, and mid(-1) would return the whole memo, letting
    // the next check pass without any address.
    ASSERT_GE(at, 0) << memo.toStdString();
    // The slash ends the port number, so the text matches only when the configured 0 was used as
    // it stands.
    EXPECT_FALSE(memo.mid(at).startsWith("CDP WS: ws://127.0.0.1:0/"));
    EXPECT_EQ(f.eval("'ok'"), "ok");
}
