/*
 * Checks how a WebSocket URL is split into host, port and path, and how a URL without a host fails
 * when a connection is asked for. Each table row is one parameterised run: the parser and the
 * secure-scheme check get the same text, and their results are compared with the row's values. The
 * last test goes through ConnectWebSocket instead, so the parser's refusal is seen as the
 * exception a caller gets.
 */
#include "platform/websocket/WsUrl.h"
#include "platform/websocket/WsConnection.h"
#include <gtest/gtest.h>

namespace {

struct UrlCase {
    const char* url;
    bool ok;
    const char* host;
    quint16 port;
    const char* path;
    bool secure;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UrlCase; a failing row is then named by its URL.
void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << '"' << c.url << '"';
}

class ParseWsUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(ParseWsUrlTest, SplitsHostPortAndPath) {
    const UrlCase& c = GetParam();
    // No row expects "stale", so a parser that returns early without setting host and path fails
    // the comparison, on refused URLs as well.
    QString host = QStringLiteral("stale"), path = QStringLiteral("stale");
    quint16 port = 1;
    EXPECT_EQ(plat::ParseWsUrl(QString::fromUtf8(c.url), host, port, path), c.ok);
    EXPECT_EQ(host, QString::fromUtf8(c.host));
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(path, QString::fromUtf8(c.path));
    EXPECT_EQ(plat::IsSecureWsUrl(QString::fromUtf8(c.url)), c.secure);
}

// The scheme is matched without regard to case, while host and path keep theirs.
INSTANTIATE_TEST_SUITE_P(Urls, ParseWsUrlTest,
                         testing::Values(UrlCase{"ws://127.0.0.1:9222/devtools/browser/abc", true,
                                                 "127.0.0.1", 9222, "/devtools/browser/abc", false},
                                         UrlCase{"WSS://Host", true, "Host", 443, "/", true},
                                         UrlCase{"wss://h:8443/p", true, "h", 8443, "/p", true},
                                         UrlCase{"wS://MiXed/Path", true, "MiXed", 80, "/Path", false},
                                         // No scheme: port 80, not secure.
                                         UrlCase{"127.0.0.1:9222/x", true, "127.0.0.1", 9222, "/x", false},
                                         UrlCase{"localhost", true, "localhost", 80, "/", false},
                                         // Ports outside 1..65535 or not a number keep the scheme's default.
                                         UrlCase{"ws://h:0/x", true, "h", 80, "/x", false},
                                         UrlCase{"ws://h:70000/x", true, "h", 80, "/x", false},
                                         UrlCase{"ws://h:abc/x", true, "h", 80, "/x", false},
                                         UrlCase{"wss://h:0", true, "h", 443, "/", true},
                                         UrlCase{"ws://h:", true, "h", 80, "/", false},
                                         UrlCase{"ws://h:1", true, "h", 1, "/", false},
                                         UrlCase{"ws://h:65535", true, "h", 65535, "/", false},
                                         // Only the authority is searched for ":"; the path keeps its query.
                                         UrlCase{"ws://h/a:b/c?q=1", true, "h", 80, "/a:b/c?q=1", false},
                                         // Empty host.
                                         UrlCase{"ws://:9222/x", false, "", 9222, "/x", false},
                                         UrlCase{"ws://", false, "", 80, "/", false},
                                         UrlCase{"", false, "", 80, "/", false}));

TEST(ConnectWebSocketTest, EmptyHostIsAParseError) {
    try {
        plat::ConnectWebSocket(QStringLiteral("ws://:9222/x"));
        FAIL() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("WS URL parse error"));
    }
}

} // namespace
