// The download action against a loopback HTTP server.
#include "ActionFixture.h"

#include "browser/Download.h"
#include "platform/http/Download.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/LoopbackSocket.h"

#include <QDir>

using actiontest::ActionTest;
using testsupport::FakeHttpServer;
using testsupport::HttpReply;

namespace {

HttpReply Body(const QByteArray& body, int status = 200) {
    HttpReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// The location may be a bare path such as /final, which the client has to resolve against the
// address it asked for.
HttpReply Redirect(const QByteArray& location) {
    HttpReply reply;
    reply.status = 302;
    reply.headers.append(qMakePair(QByteArray("Location"), location));
    return reply;
}

// A body of many chunks with every byte value in it.
QByteArray BinaryBody() {
    QByteArray body;
    // 7 and 256 share no factor, so each run of 256 bytes holds every value once; at i = 37, for
    // example, 259 wraps to 3. A transfer that altered line ends or stopped at a zero byte would
    // therefore be noticed.
    for (int i = 0; i < 300000; ++i)
        body.append(static_cast<char>((i * 7) & 0xff));
    return body;
}

// The names in the folder, temporary files included.
QStringList FilesIn(const QString& folder) {
    // Hidden files are listed too, so that a temporary file with a leading dot left behind by a
    // download cannot go unnoticed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// Gives each test its own HTTP server next to the fixture's program folder and log, so replies and
// recorded requests do not carry over between tests.
class DownloadTest : public ActionTest {
  protected:
    FakeHttpServer http;
};

TEST_F(DownloadTest, TheBodyIsWrittenToTheFile) {
    const QByteArray body = BinaryBody();
    http.SetReply("/data.bin", Body(body));
    // DownloadFile does not create the folder of a path that names one, so the test has to make it
    // first.
    QDir().mkpath(f.dir.file("d"));
    const QString target = f.dir.file("d/data.bin");
    DownloadFile(http.Url("/data.bin"), target, actiontest::ProgramFolderOf(f));
    EXPECT_EQ(f.dir.read("d/data.bin"), body);
    EXPECT_TRUE(f.logText().contains("DownloadFile OK: " + target));
    // ASSERT, because the next line reads the first request and must not run on an empty list.
    ASSERT_EQ(http.Requests().size(), 1u);
    EXPECT_EQ(testsupport::HeaderValue(http.Requests()[0].head, "User-Agent"), QByteArray("Calvindre/1.0"));
    // The target is the only file in its folder: nothing temporary stays after success.
    EXPECT_EQ(FilesIn(f.dir.file("d")), QStringList{"data.bin"});
}

// Nobody makes the out folder beforehand; for a bare name DownloadFile creates it. The file is
// named after the argument, not after the redirect's target.
TEST_F(DownloadTest, ABareNameGoesToTheOutFolderAndARedirectIsFollowed) {
    http.SetReply("/start", Redirect("/final"));
    http.SetReply("/final", Body("final body"));
    DownloadFile(http.Url("/start"), "data.zip", actiontest::ProgramFolderOf(f));
    EXPECT_EQ(f.dir.read("out/data.zip"), "final body");
    EXPECT_TRUE(f.logText().contains("DownloadFile OK: " + f.dir.file("out/data.zip")));

    // Over an earlier file, a successful download replaces it.
    DownloadFile(http.Url("/final"), f.dir.file("out/data.zip"), actiontest::ProgramFolderOf(f));
    // The body stands there once, so the second download did not append to the first.
    EXPECT_EQ(f.dir.read("out/data.zip"), "final body");
}

// Whatever goes wrong, the file already at the target keeps its content, nothing temporary stays
// beside it and no success is logged. The cases fail at different stages: at the connection or the
// URL's scheme, at the status, and in the middle of the body.
TEST_F(DownloadTest, AFailedDownloadKeepsTheEarlierFile) {
    HttpReply broken;
    // The header promises 100000 bytes but the connection closes after 14, so the failure shows
    // only once part of the body has arrived.
    broken.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\nonly the start";
    http.SetReply("/broken", broken);
    http.SetReply("/error", Body("<html>server error page</html>", 500));
    http.SetReply("/toftp", Redirect("ftp://127.0.0.1/file"));
    // A port on which nothing listens, so the connection itself is refused.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x").arg(testsupport::UnusedLoopbackPort());
    const struct {
        QString url;
        const char* line; // the line before "DownloadFile failed: " (or the only one)
        // There are two forms of logging. If the URL could not be opened, a single line carries
        // both the cause and the URL; if it failed later, the cause stands alone and a second line
        // names the URL.
        bool failedLine;
    } cases[] = {
        {http.Url("/missing"), "DownloadFile: HTTP status 404", true},
        {http.Url("/error"), "DownloadFile: HTTP status 500", true},
        {http.Url("/broken"), "DownloadFile: InternetReadFile failed", true},
        {http.Url("/toftp"), "DownloadFile: InternetOpenUrl failed: ", false},
        {"ftp://127.0.0.1/file", "DownloadFile: InternetOpenUrl failed: ", false},
        {"file:///etc/hostname", "DownloadFile: InternetOpenUrl failed: ", false},
        {refused, "DownloadFile: InternetOpenUrl failed: ", false},
    };
    const QString target = f.dir.file("keep/old.txt");
    QDir().mkpath(f.dir.file("keep"));
    for (const auto& c : cases) {
        f.dir.write("keep/old.txt", "earlier content");
        // The log grows through all the cases, so only what was added after this point is
        // examined; otherwise an earlier case's lines could satisfy the checks.
        const qsizetype logBefore = f.logText().size();
        DownloadFile(c.url, target, actiontest::ProgramFolderOf(f));
        const QString log = f.logText().mid(logBefore);
        QString first = QString::fromUtf8(c.line);
        if (!c.failedLine)
            first += c.url;
        EXPECT_TRUE(log.contains(first)) << c.url.toStdString() << "\n" << log.toStdString();
        // Also checks the reverse: a URL that could not be opened must not get the second line as
        // well.
        EXPECT_EQ(log.contains("DownloadFile failed: " + c.url), c.failedLine) << c.url.toStdString();
        EXPECT_FALSE(log.contains("DownloadFile OK")) << c.url.toStdString();
        EXPECT_EQ(f.dir.read("keep/old.txt"), "earlier content") << c.url.toStdString();
        EXPECT_EQ(FilesIn(f.dir.file("keep")), QStringList{"old.txt"}) << c.url.toStdString();
    }
    // Neither ftp nor file URLs reached anything.
    for (const auto& r : http.Requests())
        EXPECT_NE(r.target, "/file");
}

// Each unusable argument ends in a log line and the call returns normally, so callers learn of the
// failure only from the log.
TEST_F(DownloadTest, EmptyArgumentsAndUnusablePathsAreLogged) {
    http.SetReply("/a", Body("a"));
    DownloadFile(http.Url("/a"), "", actiontest::ProgramFolderOf(f));
    DownloadFile("", "name.txt", actiontest::ProgramFolderOf(f));
    EXPECT_EQ(f.logText().count("DownloadFile: empty url or filename"), 2);
    // The arguments are tested before anything else happens: no out folder was made and, as the
    // next check shows, no request was sent.
    EXPECT_FALSE(QDir(f.dir.file("out")).exists());
    EXPECT_TRUE(http.Requests().empty());

    // A folder that does not exist is not made for a path with a folder part.
    DownloadFile(http.Url("/a"), f.dir.file("nofolder/a.txt"), actiontest::ProgramFolderOf(f));
    EXPECT_TRUE(f.logText().contains("DownloadFile: write failed: No such file or directory"));
    EXPECT_TRUE(f.logText().contains("DownloadFile failed: " + http.Url("/a")));
    EXPECT_FALSE(QDir(f.dir.file("nofolder")).exists());

    DownloadFile(http.Url("/a"), "bad|name", actiontest::ProgramFolderOf(f));
    // The character | is refused with an exception while the path is built; DownloadFile catches
    // it and logs it, since one that got out would fail this test.
    EXPECT_TRUE(f.logText().contains("DownloadFile exception: "));
}

// Calls the platform's Download directly. Unlike DownloadFile it reports through its result, and
// an empty body counts as success and not as a missing answer.
TEST(Download, AnEmptyBodyMakesAnEmptyFileAndAFolderTargetFails) {
    FakeHttpServer http;
    http.SetReply("/empty", Body(""));
    testsupport::TempDir dir;
    plat::http::Request request;
    request.url = http.Url("/empty");
    request.connectTimeoutMs = 5000;
    const auto result = plat::http::Download(request, dir.file("empty.txt"));
    EXPECT_TRUE(result.ok()) << result.errorText.toStdString();
    EXPECT_EQ(result.status, 200);
    EXPECT_TRUE(QFile::exists(dir.file("empty.txt")));
    EXPECT_EQ(dir.read("empty.txt"), "");

    QDir().mkpath(dir.file("sub"));
    const auto onFolder = plat::http::Download(request, dir.file("sub"));
    // A folder already has the target's name, so the file cannot be put in place; the result must
    // blame the file and not the network.
    EXPECT_EQ(onFolder.error, plat::http::DownloadError::File);
    // Only files are listed, so the folder sub does not appear; a leftover from the failed attempt
    // would.
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"empty.txt"});
}
