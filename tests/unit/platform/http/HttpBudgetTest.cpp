// What a request may cost and where its secret may go: a cancel check ends a trickling
// transfer, a body over the cap is refused before it is held, and a secret never goes over plain
// http to a host that is not a loopback host, redirects included.
#include "platform/http/Download.h"
#include "platform/http/HttpClient.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/HttpRequest.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using plat::http::Error;
using testsupport::FakeHttpServer;
using testsupport::HttpReply;
using testsupport::RequestFor;

namespace {

// Far beyond each test: a cancel, the cap or the refusal ends a request first.
constexpr int kLongMs = 60000;

// Lets one test body cover both methods: false sends a GET, true a POST with a small JSON body.
// Without a cancel check the request runs until it ends by itself.
plat::http::Response Send(bool post, const plat::http::Request& request,
                          const plat::http::CancelCheck& cancelled = {}) {
    return post ? plat::http::Post(request, "{}", cancelled) : plat::http::Get(request, cancelled);
}

class MethodTest : public testing::TestWithParam<bool> {};

TEST_P(MethodTest, ATricklingTransferEndsWhenTheCallerCancels) {
    FakeHttpServer server;
    HttpReply trickle;
    trickle.body = QByteArray(100, 'x'); // one byte a second: 100 s unless cancelled
    trickle.trickleMs = 1000;
    server.SetReply("/slow", trickle);

    // Cancelled once the body has begun to trickle.
    const auto trickling = [&server] { return server.BodyBytesSent() >= 2; };
    const plat::http::Response response =
        Send(GetParam(), RequestFor(server.Url(QStringLiteral("/slow")), kLongMs), trickling);
    EXPECT_EQ(response.error, Error::Cancelled);
    EXPECT_EQ(response.errorText, QStringLiteral("cancelled"));
    // Bytes had already been sent when the cancel came, but a cancelled request hands out no
    // partial body.
    EXPECT_TRUE(response.body.isEmpty());
    // The server may notice the closed connection only after the client has returned, so its
    // record of the reply is read after this wait.
    ASSERT_TRUE(server.WaitForReplyEnds(1));
    EXPECT_FALSE(server.RepliesSentWhole()[0]);
    // The transfer ended soon after the cancel: most of the body was never sent.
    EXPECT_LT(server.BodyBytesSent(), trickle.body.size() / 2);
}

TEST_P(MethodTest, ABodyOverTheCapIsRefusedBeforeItIsAllSent) {
    FakeHttpServer server;
    HttpReply announced;
    announced.body = QByteArray(32 << 20, 'x'); // far more than the socket buffers hold
    server.SetReply("/announced", announced);
    // The same body, ended by closing the connection instead of by a length given up front. The
    // client cannot refuse it from the headers and has to count what arrives.
    HttpReply unannounced = announced;
    unannounced.closeDelimited = true;
    server.SetReply("/unannounced", unannounced);
    // Exactly 1048576 bytes, the cap itself: the limit is inclusive, so this body must come
    // through whole.
    HttpReply atTheCap;
    atTheCap.body = QByteArray(1 << 20, 'y');
    server.SetReply("/at-cap", atTheCap);

    int ended = 0;
    for (const char* target : {"/announced", "/unannounced"}) {
        SCOPED_TRACE(target);
        plat::http::Request request = RequestFor(server.Url(QString::fromLatin1(target)), kLongMs);
        request.maxBodyBytes = 1 << 20;
        const plat::http::Response response = Send(GetParam(), request);
        EXPECT_EQ(response.error, Error::TooLarge);
        EXPECT_EQ(response.errorText, QStringLiteral("response body larger than 1048576 bytes"));
        EXPECT_TRUE(response.body.isEmpty());
        // The count covers both rounds of the loop: the first waits for one ended reply, the
        // second for two. Only then is the last entry the reply of this round.
        ASSERT_TRUE(server.WaitForReplyEnds(++ended));
        EXPECT_FALSE(server.RepliesSentWhole().back()); // the client left before the end
    }

    plat::http::Request request = RequestFor(server.Url(QStringLiteral("/at-cap")), kLongMs);
    request.maxBodyBytes = 1 << 20;
    const plat::http::Response whole = Send(GetParam(), request);
    EXPECT_TRUE(whole.ok()) << whole.errorText.toStdString();
    EXPECT_EQ(whole.body.size(), 1 << 20);
}

// Names the instances after the method, so a failure reads Get or Post and not a number.
INSTANTIATE_TEST_SUITE_P(GetAndPost, MethodTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Post" : "Get"; });

// A URL and whether a request that carries a secret may go there.
struct SecretCase {
    const char* url;
    bool allowed;
};

class SecretUrlTest : public testing::TestWithParam<SecretCase> {};

TEST_P(SecretUrlTest, ASecretGoesOnlyOverHttpsOrToALoopbackHost) {
    const QString url = QString::fromUtf8(GetParam().url);
    // For the allowed URLs the rule alone is checked. The test ends there and sends nothing, since
    // some of them name real hosts.
    EXPECT_EQ(plat::http::MaySendSecretTo(url), GetParam().allowed);
    if (GetParam().allowed)
        return;
    // Refused before any connection: none of these hosts would answer, and a connection tried
    // would wait out its time-out of a minute.
    plat::http::Request request = RequestFor(url, kLongMs);
    request.connectTimeoutMs = kLongMs;
    request.carriesSecret = true;
    QElapsedTimer clock;
    clock.start();
    // Selects the expected refusal: a plain http URL is Insecure, while the ftp and the empty one
    // are BadUrl and must not get the message about plain http.
    const bool plainHttp = plat::http::IsHttpUrl(url);
    for (const bool post : {false, true}) {
        const plat::http::Response response = Send(post, request);
        EXPECT_EQ(response.error, plainHttp ? Error::Insecure : Error::BadUrl)
            << response.errorText.toStdString();
        EXPECT_EQ(response.errorText.startsWith(QStringLiteral("refused to send a key over plain http to ")),
                  plainHttp)
            << response.errorText.toStdString();
        // Zero means that no HTTP answer was received.
        EXPECT_EQ(response.status, 0);
    }
    testsupport::TempDir dir;
    const auto download = plat::http::Download(request, dir.file(QStringLiteral("f")));
    // A download reports either refusal under the one code Request.
    EXPECT_EQ(download.error, plat::http::DownloadError::Request);
    // The clock covers the GET, the POST and the download together. Half of one connect time-out
    // is 30 s, so even a single attempt that waited would fail this.
    EXPECT_LT(clock.elapsed(), kLongMs / 2); // far less than one connect time-out
}

// The refused hosts include near misses. The whole 127 block is loopback, but 128 is just past it;
// a name that merely starts with localhost, or with the name of an allowed host, is another host.
// Scheme and host are compared without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Urls, SecretUrlTest,
    testing::Values(SecretCase{"https://api.openai.com/v1/chat/completions", true},
                    SecretCase{"HTTPS://Example.com:8443/x?k=1", true},
                    SecretCase{"http://127.0.0.1:8080/v1/chat/completions", true},
                    SecretCase{"http://127.200.3.4/x", true}, SecretCase{"http://localhost:1234/x", true},
                    SecretCase{"http://LOCALHOST/x", true}, SecretCase{"http://[::1]:8080/x", true},
                    SecretCase{"http://192.0.2.1:9/v1/chat/completions", false},
                    SecretCase{"http://api.openai.com.invalid/x", false},
                    SecretCase{"http://128.0.0.1/x", false}, SecretCase{"http://[2001:db8::1]/x", false},
                    SecretCase{"http://localhost.invalid/x", false}, SecretCase{"HTTP://10.0.0.1/x", false},
                    SecretCase{"ftp://127.0.0.1/x", false}, SecretCase{"", false}));

TEST(HttpSecretTest, WithoutASecretPlainHttpStaysOpen) {
    EXPECT_TRUE(plat::http::IsHttpUrl(QStringLiteral("http://192.0.2.1:9/x")));
    plat::http::Request request = RequestFor(QStringLiteral("http://192.0.2.1:9/x"), kLongMs);
    // The address is reserved for documentation, so no answer is expected; the short limit keeps
    // the attempt brief. Any outcome but Insecure will do.
    request.connectTimeoutMs = 200;
    EXPECT_NE(plat::http::Get(request).error, Error::Insecure);
}

// Builds a reply that only points elsewhere. The location may be a full URL or just a path on the
// same server, such as "/b".
HttpReply RedirectTo(const QByteArray& location, int status = 302) {
    HttpReply reply;
    reply.status = status;
    reply.headers.append(qMakePair(QByteArray("Location"), location));
    return reply;
}

TEST(HttpSecretTest, ASecretsRedirectsAreCheckedBeforeEachHop) {
    FakeHttpServer server;
    FakeHttpServer other; // another loopback site: another port
    // The target carries a key in its query, which lets the test see whether the error text
    // repeats it.
    server.SetReply("/to-plain", RedirectTo("http://192.0.2.1:9/x?Subscription-Key=K"));
    server.SetReply("/to-same", RedirectTo("/b"));
    server.SetReply("/to-other", RedirectTo(other.Url(QStringLiteral("/c")).toUtf8(), 307));
    server.SetReply("/b", testsupport::ContentReply("text/plain", "B"));
    other.SetReply("/c", testsupport::ContentReply("text/plain", "C"));

    plat::http::Request request = RequestFor(server.Url(QStringLiteral("/to-plain")), kLongMs);
    // With a secret on board each redirect target has to pass the same rule as the first URL,
    // although the first request here goes to an allowed loopback address.
    request.carriesSecret = true;
    request.followRedirects = true;
    request.headers = {{"Authorization", "Bearer K"}, {"X-Kept", "1"}};
    request.connectTimeoutMs = kLongMs; // what a connection to the refused hop would wait out
    QElapsedTimer clock;
    clock.start();
    const plat::http::Response refused = plat::http::Get(request);
    EXPECT_EQ(refused.error, Error::Insecure) << refused.errorText.toStdString();
    // The exact text matters: it names the host of the refused hop, without the path and without
    // the key in the query.
    EXPECT_EQ(refused.errorText, QStringLiteral("refused to send a key over plain http to 192.0.2.1: use "
                                                "https (plain http only to a loopback address)"));
    EXPECT_LT(clock.elapsed(), kLongMs / 2); // no connection was tried

    request.url = server.Url(QStringLiteral("/to-same"));
    const plat::http::Response same = plat::http::Get(request);
    EXPECT_EQ(same.status, 200);
    EXPECT_EQ(same.body, "B");
    // The requests so far are /to-plain, /to-same and /b. The refused hop never reached a server,
    // so index 2 is the followed redirect.
    ASSERT_EQ(server.Requests().size(), 3u);
    // The line break in front makes this match a header that starts a line. On the same site the
    // key goes along with the redirect.
    EXPECT_TRUE(server.Requests()[2].head.contains("\r\nAuthorization: Bearer K"));

    // Another site gets no Authorization, as libcurl does it; a 307 keeps the POST.
    request.url = server.Url(QStringLiteral("/to-other"));
    const plat::http::Response moved = plat::http::Post(request, "{\"a\":1}");
    EXPECT_EQ(moved.body, "C");
    ASSERT_EQ(other.Requests().size(), 1u);
    EXPECT_EQ(other.Requests()[0].method, "POST");
    EXPECT_EQ(other.Requests()[0].body, "{\"a\":1}");
    EXPECT_FALSE(other.Requests()[0].head.contains("Authorization"));
    // This header shows that the others still travel to the new site: only the Authorization was
    // left out, not the whole list.
    EXPECT_TRUE(other.Requests()[0].head.contains("\r\nX-Kept: 1"));
}

// The server redirects to itself without end, so only the client's own limit can stop the request.
TEST(HttpSecretTest, ASecretsRedirectsEndAfterTen) {
    FakeHttpServer server;
    server.SetReply("/loop", RedirectTo("/loop"));
    plat::http::Request request = RequestFor(server.Url(QStringLiteral("/loop")), kLongMs);
    request.carriesSecret = true;
    request.followRedirects = true;
    const plat::http::Response response = plat::http::Get(request);
    EXPECT_EQ(response.error, Error::Transfer);
    // The first request and ten followed redirects make eleven. The redirect in the eleventh reply
    // is not followed and ends the transfer with an error.
    EXPECT_EQ(server.Requests().size(), 11u);
}

// Each case runs against its own server and folder with a cap of 100000 bytes and 200 as the one
// accepted status. Other success codes such as 203 and 204 count as failures too, with or without
// a body.
TEST(HttpBudgetTest, ADownloadKeepsItsCapAndTheStatusAskedFor) {
    using plat::http::DownloadError;
    HttpReply announced = testsupport::ContentReply("application/zip", QByteArray(64 * 1024, 'a'));
    // 64 KiB sent 16 times gives 1048576 bytes, about ten times the cap.
    announced.bodyRepeats = 16; // 1 MiB
    HttpReply unannounced = announced;
    // With no length announced, the cap can be noticed only after part of the body has arrived,
    // when some of it may already be on disk.
    unannounced.closeDelimited = true;
    const struct {
        const char* what;
        HttpReply reply;
        DownloadError error;
        int status;
        QString text;
    } cases[] = {
        {"announced past the cap", announced, DownloadError::Receive, 200,
         QStringLiteral("response body larger than 100000 bytes")},
        {"passes the cap while it arrives", unannounced, DownloadError::Receive, 200,
         QStringLiteral("response body larger than 100000 bytes")},
        {"another status with a body", testsupport::ContentReply("text/plain", "partial", 203),
         DownloadError::Status, 203, QStringLiteral("HTTP status 203")},
        {"another status without a body", testsupport::ContentReply("text/plain", {}, 204),
         DownloadError::Status, 204, QStringLiteral("HTTP status 204")},
        {"within the cap", testsupport::ContentReply("application/zip", "PK"), DownloadError::None, 200,
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeHttpServer server;
        server.SetReply("/f", c.reply);
        testsupport::TempDir dir;
        const QString target = dir.file(QStringLiteral("f.zip"));
        // A file from an earlier download stands at the target. It must survive every failed case
        // unchanged and be replaced only by a complete download.
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
        earlier.close();
        const auto result = plat::http::Download(RequestFor(server.Url(QStringLiteral("/f")), kLongMs),
                                                 target, {}, plat::http::DownloadLimits{100000, 200});
        EXPECT_EQ(result.error, c.error);
        // A download that breaks the cap still reports the 200 it received, so the status alone
        // does not tell success; the error does.
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.errorText, c.text);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(),
                  c.error == DownloadError::None ? QByteArray("PK") : QByteArray("earlier"));
        // Hidden files are included, so a partial file left beside the target would show up here,
        // after success as well as after failure.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("f.zip")});
    }
}

TEST(HttpBudgetTest, LeftoverPartFilesOfOneTargetAreRemoved) {
    testsupport::TempDir dir;
    // The first two are leftovers: "part" followed by 4 and by 8 hexadecimal digits. The others
    // must stay: 9 digits are too many, ZZ is not hexadecimal, a bare "part" has no digits, g.zip
    // is another target, and f.zip is the download itself.
    const QStringList names = {QStringLiteral("f.zip.part1a2b"),
                               QStringLiteral("f.zip.partffffffff"),
                               QStringLiteral("f.zip.part123456789"),
                               QStringLiteral("f.zip.partZZ"),
                               QStringLiteral("f.zip.part"),
                               QStringLiteral("g.zip.part12"),
                               QStringLiteral("f.zip")};
    for (const QString& name : names) {
        QFile file(dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    plat::http::RemoveLeftoverPartFiles(dir.file(QStringLiteral("f.zip")));
    // Sorted by name to match the order of the expected list, which differs from the order in
    // which the files were made.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("f.zip"), QStringLiteral("f.zip.part"),
                           QStringLiteral("f.zip.part123456789"), QStringLiteral("f.zip.partZZ"),
                           QStringLiteral("g.zip.part12")}));
}

} // namespace
