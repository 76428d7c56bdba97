// A command script steering the real browser against pages served on loopback.
#include "shell/ProgramOwners.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/core/BrowserFixture.h"
#include "tests/support/core/OwnersProbe.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableWidget>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using testsupport::BrowserFixture;
using testsupport::FakeHttpServer;
using testsupport::HttpReply;

namespace {

HttpReply reply(const QByteArray& type, const QByteArray& body) {
    return testsupport::ContentReply(type, body);
}

// The index page pulls in a style sheet, a script and an image. /missing.png has no reply set
// here, and the grid test expects a 404 for it, so do not add one.
void servePages(FakeHttpServer& server) {
    server.SetReply("/index.html",
                    reply("text/html; charset=utf-8",
                          "<html><head><title>Index</title><link rel=stylesheet href=/style.css>"
                          "<script src=/app.js></script></head><body><p>first line</p><p>二行目</p>"
                          "<img src=/missing.png></body></html>"));
    server.SetReply("/style.css", reply("text/css", "body{color:black}"));
    server.SetReply("/app.js", reply("application/javascript", "window.__app = 1;"));
    // The Location is a path without a host, so the browser resolves it against this server and
    // the port it happens to listen on.
    HttpReply redirect;
    redirect.status = 302;
    redirect.reason = "Found";
    redirect.headers.append(qMakePair(QByteArray("Location"), QByteArray("/second.html")));
    server.SetReply("/redirect", redirect);
    server.SetReply("/second.html", reply("text/html", "<html><body>second</body></html>"));
    HttpReply slow = reply("text/html", "<html><body>slow</body></html>");
    // The delay must stay well above the Timeout=3000 of the script test, so that the step's wait
    // timer stops the load before the reply comes.
    slow.delayMs = 20000;
    server.SetReply("/slow.html", slow);
}

// The lines the log holds after its last line ending in text, without their time stamps,
// leaving out the handling of the DevTools messages the reader had posted before it stopped.
QStringList linesLoggedAfter(const QString& log, const QString& text) {
    // Lines end in CR LF, and empty pieces are dropped, so the end of the last line does not count
    // as a line of its own.
    QStringList lines = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The stamp takes up the first two space-separated fields. "D T Advance - sleep=100" becomes
    // "Advance - sleep=100", since section 2 runs from the third field to the end.
    for (QString& line : lines)
        line = line.section(u' ', 2);
    // The whole line has to equal the text, not merely contain it, and the last match counts. When
    // there is none, the result is a one-entry list naming the missing line, so a comparison with
    // an empty list fails instead of passing by accident.
    const qsizetype at = lines.lastIndexOf(text);
    if (at < 0)
        return {QStringLiteral("(no line \"") + text + QStringLiteral("\")")};
    QStringList after;
    for (const QString& line : lines.mid(at + 1))
        if (line != QLatin1String("WndProc:WM_CDPMSG") &&
            !line.startsWith(QLatin1String("ProcessCDPMessage: ")))
            after << line;
    return after;
}

// Row 0 is skipped, so entry i of the result belongs to grid row i + 1, and callers add 1 to an
// index before they read other cells. A cell without an item yields an empty string rather than
// being left out, which keeps that offset true.
QStringList gridColumn(QTableWidget* grid, int col) {
    QStringList out;
    for (int r = 1; r < grid->rowCount(); ++r)
        out << (grid->item(r, col) ? grid->item(r, col)->text() : QString());
    return out;
}

} // namespace

TEST(ScriptRun, StepsRunToTheEndAndQuitCloses) {
    FakeHttpServer server;
    servePages(server);
    BrowserFixture f("Timeout=3000\r\nQuit=1\r\n");
    f.dir.write("include/inc.js", "window.__inc = '<#tok_b>';");
    f.dir.write("token.txt", "tok_a=va\"l\\ue\r\ntok_b=from include\r\n");
    f.dir.write("cmd.txt", ("# a script\r\n" + server.Url("/index.html") +
                            "\r\nsleep 100\r\ninclude 'inc.js'\r\nwindow.__js = 40 + 2\r\n"
                            "" +
                            server.Url("/slow.html") + "\r\n" + server.Url("/redirect") + "\r\n")
                               .toUtf8());
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    // The script runs by itself and closes the program at its end.
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return f.window->closeAsked; }, 60000))
        << f.logText().toStdString();
    const QString log = f.logText();
    EXPECT_TRUE(log.contains("Advance - URL=" + server.Url("/index.html")));
    EXPECT_TRUE(log.contains("Advance - sleep=100"));
    EXPECT_TRUE(log.contains("Advance - include=inc.js"));
    EXPECT_TRUE(log.contains("Advance - CallJS=window.__js = 40 + 2"));
    EXPECT_FALSE(log.contains("Advance - Error"));
    EXPECT_TRUE(log.contains("WaitTimer: timeout → StopLoad")); // the slow page was stopped
    // A stopped load, and the navigations that replace loads in progress, have not failed.
    EXPECT_FALSE(log.contains("Navigation failed: ")) << log.toStdString();
    EXPECT_FALSE(OwnersProbe::steps(*f.owners).RunEndsFailed());
    EXPECT_TRUE(log.contains("Advance - URL=" + server.Url("/redirect")));
    EXPECT_TRUE(log.contains("CloseBrowserAndExit - WS closed"));
    // The last page is the redirect's target, loaded after the slow one was stopped.
    EXPECT_TRUE(f.window->Memo2->toPlainText().contains("second"))
        << f.window->Memo2->toPlainText().toStdString();
    const QByteArray tsv = f.dir.read("output/text.txt");
    EXPECT_TRUE(
        tsv.startsWith("\xEF\xBB\xBFNo\tState\tMethod\tStatus\tType\tDomain\tURL\tMIME\tIP\tSize\r\n"))
        << tsv.constData();
    EXPECT_TRUE(tsv.contains("/second.html")) << tsv.constData();
}

TEST(ScriptRun, PagesFillTheGridAndTheTokensReachThePage) {
    FakeHttpServer server;
    servePages(server);
    BrowserFixture f;
    f.dir.write("token.txt", "tok_a=va\"l\\ue\r\ntok_nl=line1\r\n");
    f.dir.write("cmd.txt", (server.Url("/index.html") + "\r\n").toUtf8());
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return f.logText().contains("Advance - URL="); }, 20000));
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return !OwnersProbe::steps(*f.owners).FStepWaiting; }, 20000))
        << f.logText().toStdString();
    // The grid lists the page and its resources.
    QTableWidget* grid = f.window->StringDBGrid1;
    ASSERT_TRUE(BrowserFixture::pumpUntil(
        [&] { return gridColumn(grid, 6).join(' ').contains("/missing.png"); }, 10000));
    // The browser's network events come from more than one of its processes: the page's own
    // end and a resource's type may arrive after the load that ended the step.
    const auto rowOf = [&](const char* path) { return int(gridColumn(grid, 6).indexOf(server.Url(path))); };
    BrowserFixture::pumpUntil(
        [&] {
            const int page = rowOf("/index.html");
            const int css = rowOf("/style.css");
            return page >= 0 && css >= 0 && gridColumn(grid, 1).value(page) == "Finished" &&
                   !gridColumn(grid, 4).value(css).isEmpty();
        },
        10000);
    const QStringList urls = gridColumn(grid, 6);
    const int page = int(urls.indexOf(server.Url("/index.html")));
    ASSERT_GE(page, 0) << urls.join('\n').toStdString();
    EXPECT_EQ(grid->item(page + 1, 2)->text(), "GET");
    EXPECT_EQ(grid->item(page + 1, 3)->text(), "200");
    EXPECT_EQ(grid->item(page + 1, 4)->text(), "Document");
    EXPECT_EQ(grid->item(page + 1, 7)->text(), "text/html");
    EXPECT_EQ(grid->item(page + 1, 1)->text(), "Finished");
    EXPECT_GT(grid->item(page + 1, 9)->text().toInt(), 0); // the encoded size
    const int missing = int(urls.indexOf(server.Url("/missing.png")));
    ASSERT_GE(missing, 0);
    EXPECT_EQ(grid->item(missing + 1, 3)->text(), "404");
    const int css = int(urls.indexOf(server.Url("/style.css")));
    ASSERT_GE(css, 0);
    EXPECT_EQ(grid->item(css + 1, 4)->text(), "Stylesheet");
    // The page text is shown with CR LF line ends.
    EXPECT_TRUE(f.window->Memo2->toPlainText().contains("first line"));
    EXPECT_TRUE(
        OwnersProbe::page(*f.owners).LastPageText().contains(QString::fromUtf8("first line\r\n\r\n二行目")) ||
        OwnersProbe::page(*f.owners).LastPageText().contains(QString::fromUtf8("first line\r\n二行目")))
        << OwnersProbe::page(*f.owners).LastPageText().toStdString();
    // Tokens arrive as string values, quotes and backslashes intact.
    EXPECT_EQ(f.eval("window.__GV.tok_a"), "va\"l\\ue");
    EXPECT_EQ(f.eval("window.external.GetGlobalVarSync('tok_nl')"), "line1");
}

TEST(ScriptRun, TheAddressFieldNavigatesAndTheNextLoadFillsTheFile) {
    FakeHttpServer server;
    servePages(server);
    BrowserFixture f;
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    f.owners->OpenAddress(server.Url("/second.html"));
    ASSERT_TRUE(
        BrowserFixture::pumpUntil([&] { return !OwnersProbe::steps(*f.owners).FStepWaiting; }, 20000));
    EXPECT_TRUE(f.logText().contains("Go - URL=" + server.Url("/second.html")));
    ASSERT_TRUE(BrowserFixture::pumpUntil(
        [&] { return f.dir.read("output/text.txt").contains("/second.html"); }, 10000));
    EXPECT_EQ(f.eval("location.href"), server.Url("/second.html"));
}

// The address field's navigation that cannot load is shown once, though its reply and its
// document's request both tell it; without Quit the run's outcome does not change.
TEST(ScriptRun, TheAddressFieldsFailedNavigationIsShownOnce) {
    BrowserFixture f;
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(testsupport::UnusedLoopbackPort());
    f.owners->OpenAddress(refused);
    ASSERT_TRUE(
        BrowserFixture::pumpUntil([&] { return !OwnersProbe::steps(*f.owners).FStepWaiting; }, 20000));
    BrowserFixture::pumpUntil([] { return false; }, 500); // what else the browser tells
    EXPECT_EQ(f.window->navigationFailures,
              QStringList{"Navigation failed: " + refused + " (net::ERR_CONNECTION_REFUSED)"});
    EXPECT_FALSE(OwnersProbe::steps(*f.owners).RunEndsFailed());
}

// Here the program runs as a process of its own, so its exit code and what it leaves behind can be
// checked, which a run inside the test process cannot show.
TEST(ScriptRun, TheProgramExitsByItselfWithQuit) {
    FakeHttpServer server;
    servePages(server);
    BrowserFixture f("Quit=1\r\n");
    f.dir.write("cmd.txt", (server.Url("/second.html") + "\r\nsleep 50\r\n").toUtf8());
    QProcess program;
    f.startProgram(program);
    // Tells a program that could not be launched apart from one that ran and failed, before the
    // long wait below.
    ASSERT_NE(program.error(), QProcess::FailedToStart);
    EXPECT_TRUE(program.waitForFinished(60000)) << f.logText().toStdString();
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(f.logText().contains("CloseBrowserAndExit - WS closed")) << f.logText().toStdString();
    // The browser was asked to close while the connection was open, and ended by itself.
    EXPECT_FALSE(f.logText().contains("the browser did not close by itself")) << f.logText().toStdString();
    EXPECT_FALSE(f.browserOfProfileRuns());
    // Nothing of the program's end after the close is logged.
    EXPECT_EQ(linesLoggedAfter(f.logText(), "CloseBrowserAndExit - WS closed"), QStringList())
        << f.logText().toStdString();
}

TEST(ScriptRun, WithQuitABrowserThatDoesNotCloseIsEndedBeforeTheProgramEnds) {
    FakeHttpServer server;
    servePages(server);
    BrowserFixture f;
    // The test browser, and once it has closed a process that stays in its place.
    f.dir.write("browser.sh", "#!/bin/sh\necho $$ > '" + f.dir.file("browser.pid").toUtf8() +
                                  "'\n'" MORVEXA_SOURCE_DIR
                                  "/tests/support/chromium-test' \"$@\"\nexec sleep 60\n");
    // ChromeExe names the script directly, so it needs the execute bit for its owner.
    QFile::setPermissions(f.dir.file("browser.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The configuration is written after the fixture exists because the script's path lies in the
    // fixture's own directory.
    testsupport::WriteBrowserConfig(f.dir,
                                    "Quit=1\r\nChromeExe=" + f.dir.file("browser.sh").toUtf8() + "\r\n");
    f.dir.write("cmd.txt", (server.Url("/second.html") + "\r\nsleep 50\r\n").toUtf8());
    QProcess program;
    f.startProgram(program);
    ASSERT_NE(program.error(), QProcess::FailedToStart);
    ASSERT_TRUE(program.waitForFinished(60000)) << f.logText().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The log closes after the browser's end: its line is the last, after the close's own.
    EXPECT_EQ(linesLoggedAfter(f.logText(), "CloseBrowserAndExit - WS closed"),
              QStringList{"EndBrowserProcess: the browser did not close by itself; ending it"})
        << f.logText().toStdString();
    // The number is checked before use: a failed conversion gives 0, and kill with pid 0 addresses
    // the caller's own process group instead of the browser.
    bool ok = false;
    const pid_t pid = pid_t(f.dir.read("browser.pid").trimmed().toInt(&ok));
    ASSERT_TRUE(ok);
    // Signal 0 delivers nothing and merely tests whether the process exists. The script's exec
    // keeps the shell's pid, so the number in browser.pid also names the sleep that followed the
    // browser.
    EXPECT_NE(::kill(pid, 0), 0); // ended, not left behind
    EXPECT_FALSE(f.browserOfProfileRuns());
}

TEST(ScriptRun, AFailedStepOrLoadHandlingStopsTheRunner) {
    FakeHttpServer server;
    servePages(server);
    const struct {
        QByteArray script;
        bool blockOutputFile; // the page load's handling fails: output/text.txt cannot be written
        const char* logged;
    } cases[] = {
        {"(function(){ throw new Error('guard'); })()\r\n", false, "Advance - Error JS exception: "},
        {server.Url("/second.html").toUtf8() + "\r\n", true, "OnLoadEventFired Error: "},
    };
    for (const auto& c : cases) {
        BrowserFixture f;
        f.dir.write("cmd.txt", c.script + "document.title = 'after'\r\n");
        if (c.blockOutputFile)
            QDir().mkpath(f.dir.file("output/text.txt"));
        ASSERT_TRUE(f.start()) << f.logText().toStdString();
        ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return f.logText().contains(c.logged); }, 20000))
            << f.logText().toStdString();
        // Time for a step that would follow; none does, and the window stays (Quit 0).
        BrowserFixture::pumpUntil([] { return false; }, 1500);
        EXPECT_EQ(OwnersProbe::steps(*f.owners).FCommandIndex, 0) << c.logged;
        EXPECT_NE(f.eval("document.title"), "after") << c.logged;
        EXPECT_EQ(OwnersProbe::steps(*f.owners).FStepWaiting, c.blockOutputFile) << c.logged;
        EXPECT_FALSE(OwnersProbe::steps(*f.owners).FRunFailed);
        EXPECT_TRUE(OwnersProbe::browserSession(*f.owners).FCdpReady());
    }
}

TEST(ScriptRun, WithQuitAFailedRunClosesTheProgramWithStatusOne) {
    FakeHttpServer server;
    servePages(server);
    // A port something else listens on.
    quint16 takenPort = 0;
    const int listener = testsupport::ListenOnLoopback(&takenPort);
    ASSERT_GE(listener, 0);
    const QByteArray taken = QByteArray::number(takenPort);
    // A program that ends at once, saying why.
    const testsupport::TempDir ends;
    ends.write("ends.sh", "#!/bin/sh\necho 'cannot use the profile' >&2\nexit 1\n");
    QFile::setPermissions(ends.file("ends.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const struct {
        QByteArray config;
        QByteArray script;
        bool blockOutputFile;
        const char* reason;
        QByteArray cause; // the line before the reason on standard error, when the start failed
    } cases[] = {
        {"", "(function(){ throw new Error('guard'); })()\r\n", false, "step 1 failed: JS exception: ", {}},
        {"", server.Url("/second.html").toUtf8() + "\r\n", true, "the handling of a page load failed", {}},
        {"ChromeExe=/nonexistent/browser\r\n", "", false, "the browser session did not start",
         "Chrome起動に失敗: No such file or directory (the browser program \"/nonexistent/browser\")"},
        {"Port=" + taken + "\r\n", "", false, "the browser session did not start",
         "Chrome起動に失敗: port " + taken + " is already in use by another program"},
        {"ChromeExe=" + ends.file("ends.sh").toUtf8() + "\r\n", "", false,
         "the browser session did not start",
         "InitCDPOnce: the launched browser announced no DevTools address (it ended: cannot use the "
         "profile)"},
    };
    for (const auto& c : cases) {
        BrowserFixture f("Quit=1\r\n" + c.config);
        f.dir.write("cmd.txt", c.script + "document.title = 'after'\r\n");
        if (c.blockOutputFile)
            QDir().mkpath(f.dir.file("output/text.txt"));
        QProcess program;
        f.startProgram(program);
        ASSERT_NE(program.error(), QProcess::FailedToStart);
        ASSERT_TRUE(program.waitForFinished(60000)) << f.logText().toStdString();
        const QString line = QStringLiteral("Quit=1: the run failed (") + c.reason;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.reason;
        EXPECT_EQ(program.exitCode(), 1) << c.reason;
        EXPECT_TRUE(f.logText().contains(line)) << f.logText().toStdString();
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_TRUE(errors.contains("morvexa: " + line)) << c.reason;
        const QString cause = QString::fromUtf8(c.cause);
        EXPECT_TRUE(cause.isEmpty() || errors.contains("morvexa: " + cause)) << errors.toStdString();
        EXPECT_TRUE(f.logText().contains("CloseBrowserAndExit - WS closed")) << c.reason;
        EXPECT_TRUE(f.dir.read("config.ini").contains("[Position]")) << c.reason; // closed in order
        EXPECT_FALSE(f.browserOfProfileRuns()) << c.reason;
    }
    ::close(listener);
}

// A page that cannot be loaded is reported, the script goes on past it, and an unattended
// run ends with status 1 naming the address and the reason. A page that comes with an HTTP
// error status has loaded.
TEST(ScriptRun, ANavigationThatFailsIsReportedAndTheRunGoesOn) {
    FakeHttpServer server;
    servePages(server);
    const QString refused =
        QStringLiteral("http://127.0.0.1:%1/gone.html").arg(testsupport::UnusedLoopbackPort());
    HttpReply serverError = reply("text/html", "<html><body>broken</body></html>");
    serverError.status = 500;
    server.SetReply("/broken.html", serverError);
    const struct {
        QString url;
        int exitCode;
        const char* reason; // empty: no failure
    } cases[] = {
        {refused, 1, "net::ERR_CONNECTION_REFUSED"},
        {server.Url("/missing.html"), 0, ""}, // 404 with the server's body
        {server.Url("/broken.html"), 0, ""},
    };
    for (const auto& c : cases) {
        BrowserFixture f("Timeout=10000\r\nQuit=1\r\n");
        f.dir.write("include/inc.js", "document.title = 'included';");
        f.dir.write("cmd.txt",
                    (c.url + "\r\ninclude 'inc.js'\r\n" + server.Url("/second.html") + "\r\n").toUtf8());
        QProcess program;
        f.startProgram(program);
        ASSERT_NE(program.error(), QProcess::FailedToStart);
        ASSERT_TRUE(program.waitForFinished(60000)) << f.logText().toStdString();
        const QString log = f.logText();
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.url.toStdString();
        EXPECT_EQ(program.exitCode(), c.exitCode) << c.url.toStdString() << errors.toStdString();
        // The steps after the page ran, and the program closed in order.
        EXPECT_TRUE(log.contains("Advance - include=inc.js")) << log.toStdString();
        EXPECT_TRUE(log.contains("Advance - URL=" + server.Url("/second.html"))) << log.toStdString();
        EXPECT_TRUE(log.contains("CloseBrowserAndExit - WS closed")) << log.toStdString();
        const QString line = "Navigation failed: " + c.url + " (" + c.reason + ")";
        if (*c.reason) {
            EXPECT_EQ(log.count(line), 1) << log.toStdString();
            EXPECT_TRUE(errors.contains("morvexa: Quit=1: " + line)) << errors.toStdString();
        } else {
            EXPECT_FALSE(log.contains("Navigation failed: ")) << log.toStdString();
            EXPECT_FALSE(errors.contains("Navigation failed: ")) << errors.toStdString();
        }
    }
}

TEST(ScriptRun, CapturesOfTheLoadedPageAreWritten) {
    FakeHttpServer server;
    servePages(server);
    BrowserFixture f;
    f.dir.write("cmd.txt", (server.Url("/index.html") + "\r\n").toUtf8());
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return f.logText().contains("Advance - URL="); }, 20000));
    ASSERT_TRUE(
        BrowserFixture::pumpUntil([&] { return !OwnersProbe::steps(*f.owners).FStepWaiting; }, 20000));
    // Two captures of one kind and one of the other, all asked for before any reply.
    OwnersProbe::captures(*f.owners).SaveToPDF("first");
    OwnersProbe::captures(*f.owners).SaveToPDF(f.dir.file("second.PDF"));
    OwnersProbe::captures(*f.owners).SaveToPNG("shot.jpg");
    ASSERT_TRUE(BrowserFixture::pumpUntil(
        [&] {
            return f.dir.read("out/first.pdf").startsWith("%PDF") &&
                   f.dir.read("second.PDF").startsWith("%PDF") &&
                   f.dir.read("out/shot.png").startsWith("\x89PNG\r\n\x1a\n");
        },
        20000))
        << f.logText().toStdString();
}

TEST(ScriptRun, TokensReachOnlyPagesTheOperatorOpened) {
    FakeHttpServer server;
    servePages(server);
    // The load-end script has the tokens expanded into it: it follows the same rule.
    BrowserFixture f("LoadEndJS=end.js\r\n");
    f.dir.write("token.txt", "tok_secret=s3cr3t\r\n");
    f.dir.write("include/end.js", "window.__loadEnd = '<#tok_secret>';");
    ASSERT_TRUE(f.start()) << f.logText().toStdString();
    // A navigation the operator did not start (here: the test's own request).
    ASSERT_TRUE(f.navigate(server.Url("/second.html")));
    ASSERT_TRUE(BrowserFixture::pumpUntil(
        [&] {
            return f.logText().contains("OnLoadEventFired: LoadEndJS not run in " +
                                        server.Url("/second.html"));
        },
        10000))
        << f.logText().toStdString();
    EXPECT_TRUE(f.logText().contains("OnLoadEventFired: tokens not copied to " + server.Url("/second.html")));
    EXPECT_EQ(f.eval("typeof (window.__GV || {}).tok_secret"), "undefined");
    EXPECT_EQ(f.eval("typeof window.__loadEnd"), "undefined");
    // The address field's navigation is the operator's: its page gets the tokens.
    f.owners->OpenAddress(server.Url("/index.html"));
    ASSERT_TRUE(
        BrowserFixture::pumpUntil([&] { return !OwnersProbe::steps(*f.owners).FStepWaiting; }, 20000));
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] {
        try {
            return f.eval("(window.__GV || {}).tok_secret || ''") == "s3cr3t" &&
                   f.eval("window.__loadEnd || ''") == "s3cr3t";
        } catch (...) {
            return false;
        }
    }));
}

// A server that sends the head and the first bytes of a large body, then nothing, until the
// client leaves.
class StallingServer {
  public:
    StallingServer() : listenFd_(testsupport::ListenOnLoopback(&port)) {
        thread_ = std::thread([this] {
            // One connection is served. When the destructor shuts the listening socket down before
            // a client came, accept fails and the thread ends.
            const int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0)
                return;
            char buf[4096];
            testsupport::ReadSome(fd, buf, sizeof buf, 10000);
            // The head promises 100000000 bytes and 4096 follow, so the client has data to write
            // to its file but cannot take the download for complete.
            testsupport::WriteAllTo(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n" +
                                            QByteArray(4096, 'x'));
            // Set after the bytes are sent, so a test that sees it knows the transfer has begun.
            stalled = true;
            // Keeps the connection open without sending more, until a read brings nothing: the
            // client has left or the time ran out.
            while (testsupport::ReadSome(fd, buf, sizeof buf, 30000) > 0) {
            }
            ::close(fd);
        });
    }
    // The order matters: the shutdown wakes a thread still in accept, the join waits for it, and
    // the descriptor is closed last so its number cannot be reused while the thread may still hold
    // it.
    ~StallingServer() {
        ::shutdown(listenFd_, SHUT_RDWR);
        thread_.join();
        ::close(listenFd_);
    }
    // Must stay declared before listenFd_. Members are initialized in declaration order, and
    // ListenOnLoopback writes the port while listenFd_ is set up; declared later, port would be
    // reset to 0 afterwards.
    quint16 port = 0;
    // Atomic because the server thread sets it while the test's thread polls it.
    std::atomic<bool> stalled{false};

  private:
    int listenFd_;
    std::thread thread_;
};

TEST(ScriptRun, SigtermDuringAStalledDownloadEndsItAndRemovesItsFile) {
    StallingServer stalling;
    FakeHttpServer pages;
    pages.SetReply("/page.html", reply("text/html", "<html><body><script>window.external.DownloadFile("
                                                    "'http://127.0.0.1:" +
                                                        QByteArray::number(stalling.port) +
                                                        "/big.bin', 'big.bin');</script></body></html>"));
    BrowserFixture f;
    f.dir.write("cmd.txt", (pages.Url("/page.html") + "\r\nsleep 60000\r\n").toUtf8());
    QProcess program;
    f.startProgram(program);
    const auto out = [&] { return QDir(f.dir.file("out")).entryList(QDir::Files); };
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return stalling.stalled.load(); }, 30000))
        << f.logText().toStdString();
    // The part file holds the first bytes.
    ASSERT_TRUE(BrowserFixture::pumpUntil([&] { return !out().isEmpty(); }, 10000));
    ::kill(pid_t(program.processId()), SIGTERM);
    // The download never ends by itself, and the script's sleep would take a minute.
    EXPECT_TRUE(program.waitForFinished(45000)) << f.logText().toStdString();
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(f.logText().contains("DownloadFile: cancelled, the program is closing"))
        << f.logText().toStdString();
    EXPECT_TRUE(out().isEmpty()) << out().join(' ').toStdString();
    EXPECT_TRUE(f.dir.read("config.ini").contains("[Position]")); // the close ran in order
    EXPECT_FALSE(f.browserOfProfileRuns());
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
}
