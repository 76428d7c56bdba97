/*
 * Runs plat::http::Get and IsHttpUrl through successful, failing and refused requests. A typical
 * test registers replies by path on its own FakeHttpServer, builds a request with RequestFor, and
 * then checks the Response and sometimes the requests the server recorded. Two outcomes are kept
 * apart throughout: a finished exchange leaves ok() true whatever its status, while a transport
 * failure, a refused URL or an oversized body sets an error code. Replies must be registered
 * before Get is called, because the call returns only with the final result.
 */
#include "platform/http/HttpClient.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/HttpRequest.h"
#include "tests/support/LoopbackSocket.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using plat::http::Error;
using testsupport::FakeHttpServer;
using testsupport::HttpReply;
using testsupport::RequestFor;

namespace {

TEST(HttpGetTest, ReturnsStatusAndBody) {
    FakeHttpServer server;
    HttpReply reply;
    reply.body =
        R"({"Browser":"Chrome/120","webSocketDebuggerUrl":"ws://127.0.0.1:9222/devtools/browser/x"})";
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    server.SetReply("/json/version", reply);

    const plat::http::Response response =
        plat::http::Get(RequestFor(server.Url(QStringLiteral("/json/version"))));
    EXPECT_TRUE(response.ok()) << response.errorText.toStdString();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, reply.body);
    const auto requests = server.Requests();
    // An assertion that ends the test, since requests[0] below would be out of range if nothing
    // had arrived.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/json/version");
}

// No reply is registered for /missing, so the server answers 404 by itself. Since ok() stays true,
// callers have to look at the status as well to know that they got what they asked for.
TEST(HttpGetTest, ErrorStatusIsACompletedRequest) {
    FakeHttpServer server;
    const plat::http::Response response = plat::http::Get(RequestFor(server.Url(QStringLiteral("/missing"))));
    EXPECT_TRUE(response.ok());
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "not found");
}

TEST(HttpGetTest, RefusedConnectionIsAnError) {
    const QString url =
        QStringLiteral("http://127.0.0.1:%1/json/version").arg(testsupport::UnusedLoopbackPort());
    const plat::http::Response response = plat::http::Get(RequestFor(url));
    EXPECT_EQ(response.error, Error::Connect);
    EXPECT_FALSE(response.errorText.isEmpty());
    // No status line was received, so the status keeps the value 0, which no HTTP reply can have.
    EXPECT_EQ(response.status, 0);
}

TEST(HttpGetTest, ServerThatNeverAnswersRunsIntoTheTimeout) {
    FakeHttpServer server;
    HttpReply silent;
    silent.neverAnswer = true;
    server.SetReply("/json/version", silent);
    plat::http::Request request = RequestFor(server.Url(QStringLiteral("/json/version")));
    // One second covers the whole request, so the test ends soon although the reply never comes.
    request.totalTimeoutMs = 1000;
    const plat::http::Response response = plat::http::Get(request);
    EXPECT_EQ(response.error, Error::Timeout) << response.errorText.toStdString();
    EXPECT_TRUE(response.body.isEmpty());
}

TEST(HttpGetTest, BodyOverTheLimitIsRefused) {
    FakeHttpServer server;
    HttpReply reply;
    reply.body = QByteArray(5000, 'x');
    server.SetReply("/big", reply);
    plat::http::Request request = RequestFor(server.Url(QStringLiteral("/big")));
    // The reply is 5000 bytes against a limit of 1000. The body comes back empty rather than cut
    // to its first 1000 bytes, so a caller can't mistake a part for the whole.
    request.maxBodyBytes = 1000;
    const plat::http::Response response = plat::http::Get(request);
    EXPECT_EQ(response.error, Error::TooLarge);
    EXPECT_TRUE(response.body.isEmpty());
}

class SchemeTest : public testing::TestWithParam<const char*> {};

// The predicate and the client must agree: a URL that IsHttpUrl turns down also has to end as
// BadUrl in Get, not as a connection error.
TEST_P(SchemeTest, OnlyHttpAndHttpsAreFetched) {
    const QString url = QString::fromUtf8(GetParam());
    EXPECT_FALSE(plat::http::IsHttpUrl(url));
    const plat::http::Response response = plat::http::Get(RequestFor(url));
    EXPECT_EQ(response.error, Error::BadUrl) << response.errorText.toStdString();
    EXPECT_TRUE(response.body.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Urls, SchemeTest,
                         testing::Values("file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/",
                                         "ws://127.0.0.1/x", "dict://127.0.0.1/", "127.0.0.1/x", "http://",
                                         ""));

TEST(HttpUrlTest, AcceptsHttpAndHttpsInAnyCase) {
    EXPECT_TRUE(plat::http::IsHttpUrl(QStringLiteral("http://127.0.0.1:9222/json/version")));
    EXPECT_TRUE(plat::http::IsHttpUrl(QStringLiteral("HTTPS://Example.com/x?y=1")));
}

TEST(HttpGetTest, RedirectsAreFollowedOnlyWhenAskedAndOnlyToHttp) {
    FakeHttpServer server;
    HttpReply toB;
    toB.status = 302;
    // The target is relative, so following it means resolving "/b" against the URL just requested.
    toB.headers.append(qMakePair(QByteArray("Location"), QByteArray("/b")));
    server.SetReply("/a", toB);
    HttpReply b;
    b.body = "B";
    server.SetReply("/b", b);
    HttpReply toFile;
    toFile.status = 302;
    toFile.headers.append(qMakePair(QByteArray("Location"), QByteArray("file:///etc/hostname")));
    server.SetReply("/file", toFile);

    plat::http::Request request = RequestFor(server.Url(QStringLiteral("/a")));
    // Without the flag the 302 itself is the result, and it counts as a finished request.
    EXPECT_EQ(plat::http::Get(request).status, 302);
    request.followRedirects = true;
    const plat::http::Response followed = plat::http::Get(request);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "B");

    // The request still has followRedirects set, so what stops this one is the file: target and
    // not the flag.
    request.url = server.Url(QStringLiteral("/file"));
    const plat::http::Response refused = plat::http::Get(request);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.body.isEmpty());
}

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
  public:
    // Only the pointer to the name is kept, so the name must outlive the object; string literals
    // do. The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // A variable that was unset before is removed again rather than left empty, as the two can
    // mean different things to a program.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    // Holds no value when the variable was not set on construction.
    std::optional<std::string> old_;
};

TEST(HttpGetTest, LoopbackRequestsIgnoreTheProxyFromTheEnvironment) {
    FakeHttpServer server;
    HttpReply reply;
    reply.body = "direct";
    server.SetReply("/json/version", reply);
    // Nothing listens on this port, so a request sent through the proxy would fail and only a
    // direct one can return the body.
    const std::string deadProxy = "http://127.0.0.1:" + std::to_string(testsupport::UnusedLoopbackPort());
    // Both guards are named objects, so the variables stay set until the test ends, after the
    // request is done.
    const ScopedEnv http("http_proxy", deadProxy);
    const ScopedEnv all("ALL_PROXY", deadProxy);
    const plat::http::Response response =
        plat::http::Get(RequestFor(server.Url(QStringLiteral("/json/version"))));
    EXPECT_TRUE(response.ok()) << response.errorText.toStdString();
    EXPECT_EQ(response.body, "direct");
}

} // namespace
