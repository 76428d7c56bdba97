/*
 * Runs the WebSocket client over TLS against a local server whose certificate is made for the
 * test. TrustedRoots first makes OpenSSL trust a chosen authority, then the server starts, and
 * then the client connects; the order matters because the client has to find the trust file when
 * it shakes hands. Accepted certificates are tested with long messages and with a close from a
 * second thread. Refused ones must end the connect before an HTTP request is sent.
 */
#include "platform/websocket/WsConnection.h"
#include "tests/support/FakeWebSocketServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/ThreadState.h"
#include "tests/unit/platform/websocket/WsTestHelpers.h"
#include <QFile>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using testsupport::FakeWebSocketServer;
using testsupport::TestCertificates;
using testsupport::WsPeer;

namespace {

// Points OpenSSL's default CA file at the PEM text for the test's lifetime.
class TrustedRoots {
  public:
    explicit TrustedRoots(const QByteArray& pem) {
        const QString path = dir_.file(QStringLiteral("roots.pem"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(pem);
        // Closing writes out what is buffered, so the file is complete before a client reads it.
        file.close();
        const char* old = std::getenv("SSL_CERT_FILE");
        // The flag is kept apart from the text so that a variable that was set but empty comes
        // back as empty rather than unset.
        hadOld_ = old != nullptr;
        if (hadOld_)
            old_ = old;
        setenv("SSL_CERT_FILE", path.toLocal8Bit().constData(), 1);
    }
    ~TrustedRoots() {
        if (hadOld_)
            setenv("SSL_CERT_FILE", old_.c_str(), 1);
        else
            unsetenv("SSL_CERT_FILE");
    }

  private:
    testsupport::TempDir dir_;
    bool hadOld_ = false;
    std::string old_;
};

// Sends text frames (opcode 1) back until another kind of frame arrives or reading gives none,
// then waits for the connection to end.
void Echo(WsPeer& peer) {
    while (const auto frame = peer.ReadFrame()) {
        if (frame->opcode != 0x1)
            break;
        peer.SendText(frame->payload);
    }
    peer.WaitForEnd();
}

QString SecureUrl(const QString& host, const FakeWebSocketServer& server) {
    return QStringLiteral("wss://%1:%2/devtools/browser/tls").arg(host).arg(server.port());
}

TEST(WebSocketTlsTest, TrustedCertificateCarriesLongMessagesBothWays) {
    TestCertificates certs("DNS:localhost,IP:127.0.0.1");
    ASSERT_TRUE(certs.ok());
    TrustedRoots roots(certs.authorityPem());
    FakeWebSocketServer server(Echo, testsupport::WsHandshake(), certs.StreamFactory());
    // A TLS record holds at most 16 KiB of plain text, so 3 MiB crosses at least 192 records each
    // way.
    const QString big = QString::fromLatin1(PatternText(3 * 1024 * 1024));
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        plat::WsConnection conn = plat::ConnectWebSocket(SecureUrl(host, server));
        plat::WS_Send(conn, QStringLiteral("short"));
        EXPECT_EQ(plat::WS_Recv(conn), QStringLiteral("short")) << host.toStdString();
        plat::WS_Send(conn, big);
        // Compared inside EXPECT_TRUE so that a failure does not print two texts of 3 MiB.
        EXPECT_TRUE(plat::WS_Recv(conn) == big) << host.toStdString();
        plat::CloseWebSocket(conn);
    }
}

TEST(WebSocketTlsTest, ClosingFromAnotherThreadUnblocksATlsReceive) {
    TestCertificates certs("IP:127.0.0.1");
    ASSERT_TRUE(certs.ok());
    TrustedRoots roots(certs.authorityPem());
    FakeWebSocketServer server([](WsPeer& peer) { peer.WaitForEnd(30000); }, testsupport::WsHandshake(),
                               certs.StreamFactory());
    plat::WsConnection conn = plat::ConnectWebSocket(SecureUrl(QStringLiteral("127.0.0.1"), server));
    BlockedReceive receive(conn);
    // The receive waits for the socket before it is ended.
    EXPECT_TRUE(receive.Waiting());
    plat::CloseWebSocket(conn);
    // Read before the join and asserted after it, so the thread has ended before a failed
    // assertion leaves the test.
    const bool returned = receive.Returned();
    receive.Join();
    ASSERT_TRUE(returned);
    // A receive ended by the close gives empty text; an exception would be rethrown or end the
    // process instead.
    EXPECT_EQ(receive.Text(), QString());
}

// Certificates the client must refuse: the connect fails at the handshake.
struct RefusedCase {
    const char* name;
    // The names and addresses the server's certificate is issued for; the client must find the
    // host it dials among them.
    const char* subjectAltNames;
    bool trustAuthority;
    const char* host;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedCertificateTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCertificateTest, HandshakeFails) {
    const RefusedCase& c = GetParam();
    TestCertificates certs(c.subjectAltNames);
    // A second authority that did not sign the server's certificate. Trusting it keeps the roots
    // file valid, so the case fails for the unknown signer and not for a missing file.
    TestCertificates stranger("DNS:localhost");
    ASSERT_TRUE(certs.ok() && stranger.ok());
    TrustedRoots roots(c.trustAuthority ? certs.authorityPem() : stranger.authorityPem());
    FakeWebSocketServer server(Echo, testsupport::WsHandshake(), certs.StreamFactory());
    EXPECT_EQ(ThrownMessage([&] { plat::ConnectWebSocket(SecureUrl(QString::fromUtf8(c.host), server)); }),
              QStringLiteral("WebSocket HTTP handshake failed"));
    // No request head arrived, so the refusal came during the TLS handshake and nothing of the
    // HTTP request was given away.
    EXPECT_TRUE(server.RequestHeads().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, RefusedCertificateTest,
    testing::Values(RefusedCase{"UnknownAuthority", "DNS:localhost,IP:127.0.0.1", false, "127.0.0.1"},
                    RefusedCase{"OtherIpAddress", "DNS:localhost,IP:127.0.0.2", true, "127.0.0.1"},
                    RefusedCase{"OtherHostName", "DNS:other.example,IP:127.0.0.1", true, "localhost"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

} // namespace
