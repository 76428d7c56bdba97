#include "platform/http/HttpClient.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/HttpRequest.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificates.h"
#include <QFile>
#include <gtest/gtest.h>
#include <openssl/ssl.h>

using plat::http::Error;
using testsupport::FakeHttpServer;
using testsupport::HttpReply;
using testsupport::RequestFor;
using testsupport::TestCertificates;

namespace {

// The authority's certificate written to a file a request can name as its CA file.
class CaFile {
  public:
    explicit CaFile(const QByteArray& pem) : path_(dir_.file(QStringLiteral("ca.pem"))) {
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly))
            file.write(pem);
    }
    const QString& path() const { return path_; }

  private:
    testsupport::TempDir dir_;
    QString path_;
};

TEST(HttpPostTest, SendsTheBodyBytesAndReturnsStatusAndBody) {
    FakeHttpServer server;
    server.SetReply("/v1/x", testsupport::ContentReply("application/json", R"({"answer":"はい"})"));
    plat::http::Request request = RequestFor(server.Url(QStringLiteral("/v1/x")));
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    request.headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    // Over libcurl's 1024-byte threshold for "Expect: 100-continue".
    const QByteArray body = QStringLiteral("{\"text\":\"日本語%1\"}").arg(QString(3000, u'x')).toUtf8();

    const plat::http::Response response = plat::http::Post(request, body);
    ASSERT_TRUE(response.ok()) << response.errorText.toStdString();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, QStringLiteral(R"({"answer":"はい"})").toUtf8());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body);
    // Header names are case-insensitive, so the head is lowered first. The added line break lets
    // the last header match the patterns below, which want a break on both sides to match whole
    // lines.
    const QByteArray head = requests[0].head.toLower() + "\r\n";
    EXPECT_TRUE(head.contains("\r\ncontent-type: application/json\r\n")) << head.toStdString();
    // The caller's type must replace the one libcurl sets for a POST, not stand beside it.
    EXPECT_EQ(head.count("content-type:"), 1);
    // The length counts UTF-8 bytes, not characters: 9 for the opening, 9 for the three Japanese
    // characters, 3000 for the filler and 2 for the end give 3020, where the text has 3014
    // characters.
    EXPECT_TRUE(head.contains("\r\ncontent-length: " + QByteArray::number(body.size()) + "\r\n"));
    EXPECT_FALSE(head.contains("expect:"));
}

TEST(HttpPostTest, WithoutAContentTypeNoneIsSent) {
    FakeHttpServer server;
    server.SetReply("/p", HttpReply());
    const plat::http::Response response =
        plat::http::Post(RequestFor(server.Url(QStringLiteral("/p"))), "a=b");
    ASSERT_TRUE(response.ok()) << response.errorText.toStdString();
    ASSERT_EQ(server.Requests().size(), 1u);
    // By default libcurl labels a POST body as application/x-www-form-urlencoded. This body even
    // looks like a form, yet no type may be added that the caller did not give.
    EXPECT_FALSE(server.Requests()[0].head.toLower().contains("content-type"));
}

TEST(HttpPostTest, ErrorStatusKeepsItsBody) {
    FakeHttpServer server;
    const QByteArray error = R"({"error":{"message":"Incorrect API key provided"}})";
    HttpReply reply = testsupport::ContentReply("application/json", error, 401);
    reply.reason = "Unauthorized";
    server.SetReply("/v1/x", reply);
    const plat::http::Response response =
        plat::http::Post(RequestFor(server.Url(QStringLiteral("/v1/x"))), "{}");
    EXPECT_TRUE(response.ok());
    EXPECT_EQ(response.status, 401);
    // The status line is kept as received, with the reason text set above.
    EXPECT_EQ(response.statusLine, QStringLiteral("HTTP/1.1 401 Unauthorized"));
    // The body of an error reply is kept, so the service's own message can reach the caller.
    EXPECT_EQ(response.body, error);
}

TEST(HttpPostTest, ServerThatNeverAnswersRunsIntoTheTimeout) {
    FakeHttpServer server;
    HttpReply silent;
    silent.neverAnswer = true;
    server.SetReply("/v1/x", silent);
    plat::http::Request request = RequestFor(server.Url(QStringLiteral("/v1/x")));
    request.totalTimeoutMs = 500;
    const plat::http::Response response = plat::http::Post(request, "{}");
    EXPECT_EQ(response.error, Error::Timeout) << response.errorText.toStdString();
    // One recorded request shows that the time ran out while waiting for the reply, and that the
    // POST was not sent a second time.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(HttpsTest, AServerSignedByTheCaFileIsTrusted) {
    TestCertificates certs("IP:127.0.0.1");
    ASSERT_TRUE(certs.ok());
    const CaFile ca(certs.authorityPem());
    FakeHttpServer server(certs.StreamFactory());
    server.SetReply("/v1/x", testsupport::ContentReply("application/json", "{}"));
    plat::http::Request request = RequestFor(server.Url(QStringLiteral("/v1/x")));
    // Makes sure the test really runs over TLS; over plain HTTP the checks below would pass
    // without proving anything about certificates.
    ASSERT_TRUE(request.url.startsWith(QStringLiteral("https://")));
    request.caFile = ca.path();

    const plat::http::Response posted = plat::http::Post(request, "{\"a\":1}");
    ASSERT_TRUE(posted.ok()) << posted.errorText.toStdString();
    EXPECT_EQ(posted.status, 200);
    EXPECT_EQ(posted.body, "{}");
    // The same request object is used again, so the CA file has to work for Get as it did for
    // Post.
    const plat::http::Response got = plat::http::Get(request);
    EXPECT_TRUE(got.ok()) << got.errorText.toStdString();
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[0].body, "{\"a\":1}");
}

// Every case reaches a TLS server that the client must refuse before any request is sent.
struct RefusedCase {
    // Also becomes the end of the test's name, so it must be unique and made of characters that
    // GoogleTest accepts there.
    const char* name;
    const char* subjectAltNames; // the server certificate's names; the client asks for 127.0.0.1
    bool trustCa;                // the authority given as the CA file
    int maxProtocol;             // 0: the server's default
};

class RefusedTlsTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTlsTest, FailsWithATlsError) {
    const RefusedCase& c = GetParam();
    TestCertificates certs(c.subjectAltNames);
    ASSERT_TRUE(certs.ok());
    if (c.maxProtocol != 0) {
        ASSERT_TRUE(certs.LimitProtocol(c.maxProtocol));
    }
    const CaFile ca(certs.authorityPem());
    FakeHttpServer server(certs.StreamFactory());
    server.SetReply("/v1/x", HttpReply());
    plat::http::Request request = RequestFor(server.Url(QStringLiteral("/v1/x")));
    // Without this the request names no authority, and the certificate's issuer is unknown to the
    // client.
    if (c.trustCa)
        request.caFile = ca.path();

    const plat::http::Response response = plat::http::Post(request, "{}");
    EXPECT_EQ(response.error, Error::Tls) << response.errorText.toStdString();
    EXPECT_FALSE(response.errorText.isEmpty());
    EXPECT_TRUE(response.body.isEmpty());
    // The handshake has to fail before the request goes out, so neither headers nor body reach a
    // server that was not accepted.
    EXPECT_TRUE(server.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTlsTest,
    testing::Values(RefusedCase{"UnknownAuthority", "IP:127.0.0.1", false, 0},
                    RefusedCase{"OtherHostName", "DNS:other.example,IP:10.1.2.3", true, 0},
                    RefusedCase{"Tls11Only", "IP:127.0.0.1", true, TLS1_1_VERSION}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The server has no TLS stream factory, so the error can only come from the CA file. The path must
// appear in the message, and nothing may be sent.
TEST(HttpsTest, AMissingCaFileIsATlsErrorNamingIt) {
    FakeHttpServer server;
    plat::http::Request request = RequestFor(server.Url(QStringLiteral("/v1/x")));
    request.caFile = QStringLiteral("/nonexistent/ca.pem");
    const plat::http::Response response = plat::http::Post(request, "{}");
    EXPECT_EQ(response.error, Error::Tls);
    EXPECT_TRUE(response.errorText.contains(request.caFile));
    EXPECT_TRUE(server.Requests().empty());
}

} // namespace
