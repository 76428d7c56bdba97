/*
 * Exercises the WebSocket client end to end against a fake server living in the same process. Each
 * test hands the server a script that plays the peer of a connection, connects to the server's
 * URL, and then sends and receives through the plat functions or through WebSocketClient directly.
 * The server records request heads and incoming frames, and the checks on what the client put on
 * the wire read that record. Where a test reads the frames it first closes the connection and
 * calls WaitForScripts, because the scripts run alongside the test and the last frame could
 * otherwise still be missing. The later tests add a second client thread to cover blocked receives
 * and simultaneous traffic.
 */
#include "platform/websocket/WsConnection.h"
#include "tests/support/FakeWebSocketServer.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/ThreadState.h"
#include "tests/unit/platform/websocket/WsTestHelpers.h"
#include <QFile>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <new>
#include <sys/resource.h>
#include <thread>

using testsupport::FakeWebSocketServer;
using testsupport::WsFrame;
using testsupport::WsHandshake;
using testsupport::WsPeer;

namespace {

// The three Japanese characters take nine bytes in UTF-8, so a length counted in characters
// instead of bytes would cut the message short.
const QString kText = QStringLiteral("{\"id\":1,\"method\":\"Browser.getVersion\",\"note\":\"日本語\"}");

// Copies the received frames of one opcode in the order of the server's record. The tests ask for
// 0x1 (text), 0x8 (close) and 0xA (pong).
std::vector<WsFrame> FramesOf(const FakeWebSocketServer& server, int opcode) {
    std::vector<WsFrame> found;
    for (const WsFrame& f : server.Frames())
        if (f.opcode == opcode)
            found.push_back(f);
    return found;
}

// The script echoes one message, then reads until the client leaves.
void EchoOnce(WsPeer& peer) {
    // ReadFrame may come back empty, for instance when the client has already left; then nothing
    // is echoed.
    if (const auto frame = peer.ReadFrame())
        peer.SendText(frame->payload);
    peer.WaitForEnd();
}

TEST(WebSocketTest, EchoRoundTripWithMaskedFramesAndNoOrigin) {
    FakeWebSocketServer server(EchoOnce);
    plat::WsConnection conn = plat::ConnectWebSocket(server.Url());
    ASSERT_TRUE(conn.IsOpen());
    plat::WS_Send(conn, kText);
    EXPECT_EQ(plat::WS_Recv(conn), kText);
    plat::CloseWebSocket(conn);
    EXPECT_FALSE(conn.IsOpen());
    // The close frame may still be on its way when CloseWebSocket returns. Once the script has
    // ended, the record holds it.
    ASSERT_TRUE(server.WaitForScripts(1));

    const std::vector<WsFrame> frames = server.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].opcode, 0x1);
    EXPECT_TRUE(frames[0].fin);
    EXPECT_TRUE(frames[0].masked);
    EXPECT_EQ(frames[0].payload, kText.toUtf8());
    EXPECT_EQ(frames[1].opcode, 0x8);
    EXPECT_TRUE(frames[1].masked);
    // Status 1000 is a normal closure; in a close frame it travels as the two bytes 03 E8.
    EXPECT_EQ(frames[1].payload, CloseBody(1000));

    const QByteArray head = server.RequestHeads().value(0);
    EXPECT_TRUE(head.startsWith("GET /devtools/browser/test HTTP/1.1\r\n")) << head.constData();
    EXPECT_FALSE(testsupport::HeaderValue(head, "Origin").has_value());
    EXPECT_EQ(testsupport::HeaderValue(head, "Host"), "127.0.0.1:" + QByteArray::number(server.port()));
    EXPECT_EQ(testsupport::HeaderValue(head, "Sec-WebSocket-Version"), QByteArray("13"));
    // The key must decode to a 16-byte nonce. A missing header becomes an empty value of size 0,
    // so it fails here as well.
    EXPECT_EQ(QByteArray::fromBase64(testsupport::HeaderValue(head, "Sec-WebSocket-Key").value_or("")).size(),
              16);
}

// Two connections send the same text twice each. With equal payloads, the four frames can differ
// only in their masks, and the two request heads should differ in their keys.
TEST(WebSocketTest, KeysAndMasksAreFreshEachTime) {
    FakeWebSocketServer server([](WsPeer& peer) { peer.WaitForEnd(); });
    for (int i = 0; i < 2; ++i) {
        plat::WsConnection conn = plat::ConnectWebSocket(server.Url());
        plat::WS_Send(conn, QStringLiteral("same text"));
        plat::WS_Send(conn, QStringLiteral("same text"));
        plat::CloseWebSocket(conn);
    }
    ASSERT_TRUE(server.WaitForScripts(2));
    const QList<QByteArray> heads = server.RequestHeads();
    ASSERT_EQ(heads.size(), 2);
    EXPECT_NE(testsupport::HeaderValue(heads[0], "Sec-WebSocket-Key"),
              testsupport::HeaderValue(heads[1], "Sec-WebSocket-Key"));
    const std::vector<WsFrame> texts = FramesOf(server, 0x1);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_NE(texts[0].mask, texts[1].mask);
    // An all-zero mask would leave the payload readable on the wire, since masking is an XOR with
    // these four bytes.
    EXPECT_NE(texts[0].mask, QByteArray(4, '\0'));
}

TEST(WebSocketTest, FragmentsAreJoinedAndPingsBetweenThemAnswered) {
    const QByteArray ping(125, 'p');                         // the largest control payload
    const QByteArray word = QStringLiteral("日本").toUtf8(); // six bytes, split inside a character
    FakeWebSocketServer server([&](WsPeer& peer) {
        peer.SendFrame(0x1, "Hel", false);
        peer.SendPing(ping);
        // The first character is E6 97 A5. This fragment ends after E6 97 and the last one begins
        // with A5, so the client has to join bytes before it decodes, or carry the unfinished
        // character over.
        peer.SendFrame(0x0, "lo " + word.left(2), false);
        peer.SendFrame(0x0, word.mid(2), true);
        peer.SendText("next");
        peer.WaitForEnd();
    });
    plat::WsConnection conn = plat::ConnectWebSocket(server.Url());
    EXPECT_EQ(plat::WS_Recv(conn), QStringLiteral("Hello 日本"));
    EXPECT_EQ(plat::WS_Recv(conn), QStringLiteral("next"));
    plat::CloseWebSocket(conn);
    ASSERT_TRUE(server.WaitForScripts(1));

    const std::vector<WsFrame> pongs = FramesOf(server, 0xA);
    // One ping, one pong: the answer repeats the ping's payload and leaves the half-received text
    // message undisturbed.
    ASSERT_EQ(pongs.size(), 1u);
    EXPECT_TRUE(pongs[0].masked);
    EXPECT_EQ(pongs[0].payload, ping);
}

TEST(WebSocketTest, BinaryMessagesAreSkippedWhole) {
    FakeWebSocketServer server([](WsPeer& peer) {
        peer.SendBinary(QByteArray("\x01\x02\x03", 3));
        // The second piece is a continuation frame, which carries no type of its own. The client
        // must remember that the message began as binary, or "ary" would surface as text.
        peer.SendFragments({"bin", "ary"}, 0x2);
        peer.SendText("after");
        peer.WaitForEnd();
    });
    plat::WsConnection conn = plat::ConnectWebSocket(server.Url());
    EXPECT_EQ(plat::WS_Recv(conn), QStringLiteral("after"));
    plat::CloseWebSocket(conn);
}

TEST(WebSocketTest, FrameSentWithTheUpgradeResponseIsKept) {
    WsHandshake handshake;
    // 0x81 is a final text frame and 0x05 an unmasked length of five. These seven bytes can reach
    // the client in the same read as the end of the response head, so whatever it read past the
    // head must go to the frame parser.
    handshake.afterResponse = QByteArray("\x81\x05hello", 7);
    FakeWebSocketServer server([](WsPeer& peer) { peer.WaitForEnd(); }, handshake);
    plat::WsConnection conn = plat::ConnectWebSocket(server.Url());
    EXPECT_EQ(plat::WS_Recv(conn), QStringLiteral("hello"));
    plat::CloseWebSocket(conn);
}

TEST(WebSocketTest, LongMessagesArriveWholeInBothDirections) {
    // 6 MiB + 3 is 6291459 bytes. Cut into 8192-byte pieces this gives 768 full fragments and a
    // last one of three bytes, so the final fragment is a short one.
    const QByteArray big = PatternText(6 * 1024 * 1024 + 3);
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < big.size(); at += 8192)
        pieces.append(big.mid(at, 8192));
    FakeWebSocketServer server([&](WsPeer& peer) {
        peer.SendText(big);
        peer.SendFragments(pieces);
        peer.ReadFrame(30000);
        peer.WaitForEnd();
    });
    plat::WsConnection conn = plat::ConnectWebSocket(server.Url());
    EXPECT_EQ(plat::WS_Recv(conn).toLatin1(), big);
    EXPECT_EQ(plat::WS_Recv(conn).toLatin1(), big);
    // This comparison by way of Latin-1 holds only while PatternText yields ASCII: a byte above
    // 0x7F would become two bytes in UTF-8.
    plat::WS_Send(conn, QString::fromLatin1(big));
    plat::CloseWebSocket(conn);
    ASSERT_TRUE(server.WaitForScripts(1, 30000));
    const std::vector<WsFrame> texts = FramesOf(server, 0x1);
    ASSERT_EQ(texts.size(), 1u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of payload.
    EXPECT_TRUE(texts[0].payload == big);
}

TEST(WebSocketTest, AReceivedTextIsTheUtf8OfTheWholeMessageHoweverItArrives) {
    // A mark at the start (dropped) and later (kept), broken sequences, and characters of two
    // to four bytes, cut between frames and between the socket's writes.
    const QByteArray unit =
        QByteArray("\xEF\xBB\xBF"
                   "a\xC3\xA9 \xE3\x81\x82\xF0\x9F\x98\x80 bad:\xC3 \xED\xA0\x80 \xFF\xBF "
                   "\xEF\xBB\xBF end ");
    // The unit is 36 bytes long, so the message has 720000 bytes.
    const QByteArray message = unit.repeated(20000);
    QList<QByteArray> fragments;
    // 4093 and 36 share no factor, so successive cuts move through every offset of the unit. The
    // 176 fragments are enough to split each multi-byte character at each of its inner positions.
    for (qsizetype at = 0; at < message.size(); at += 4093)
        fragments.append(message.mid(at, 4093));
    FakeWebSocketServer server([&](WsPeer& peer) {
        // One frame whose payload comes in writes of a few bytes to a few kilobytes.
        QByteArray head("\x81\x7F", 2);
        // The length byte 0x7F (127, no mask bit) announces a 64-bit length, highest byte first.
        // For 720000 these are five zero bytes followed by 0A FC 80.
        for (int shift = 56; shift >= 0; shift -= 8)
            head.append(char((quint64(message.size()) >> shift) & 0xFF));
        peer.SendRaw(head);
        qsizetype at = 0;
        // The step runs 1, 4, 13, 40, 121 and so on, and stays between 1 and 7919. It is never
        // zero, so the loop advances each time; mid() shortens the last write to what is left.
        for (qsizetype step = 1; at < message.size(); step = step * 3 % 7919 + 1) {
            peer.SendRaw(message.mid(at, step));
            at += step;
        }
        peer.SendFragments(fragments);
        peer.WaitForEnd();
    });
    plat::WsConnection conn = plat::ConnectWebSocket(server.Url());
    // Decoding the whole message in one call is the yardstick. Decoding each fragment on its own
    // would turn split characters into replacement characters and could drop a mark in the middle.
    const QString expected = QString::fromUtf8(message);
    EXPECT_TRUE(expected.startsWith(u'a'));
    EXPECT_EQ(plat::WS_Recv(conn), expected);
    EXPECT_EQ(plat::WS_Recv(conn), expected);
    plat::CloseWebSocket(conn);
}

TEST(WebSocketTest, SentTextsArriveAsTheirUtf8AtEveryLengthForm) {
    // UTF-8 lengths around the three length forms of a frame's head, characters of two to four
    // bytes, and lone surrogates (sent as toUtf8 has them).
    const QChar high(0xD83D), low(0xDE00);
    // Lengths up to 125 fit the head's first length byte, those up to 65535 take two more bytes,
    // and longer ones take eight. Two entries cross a border only in UTF-8: 124 letters plus a
    // two-byte character are 125 QChars but 126 bytes, and 65533 plus a three-byte one are 65534
    // QChars but 65536 bytes. A form chosen by QChar count would be wrong for both.
    const QString texts[] = {
        QString(),
        QString(125, u'a'),
        QString(126, u'a'),
        QString(124, u'a') + QChar(0xE9),
        QString(65535, u'a'),
        QString(65533, u'a') + QChar(0x65E5),
        QString(65536, u'a'),
        QStringLiteral("\U0001F600") + QString(70000, QChar(0x3042)) + QChar(0xE9),
        QStringLiteral("lone ") + high + QStringLiteral(" and ") + low,
        QString(70000, u'b') + high,
    };
    FakeWebSocketServer server([](WsPeer& peer) { peer.WaitForEnd(); });
    plat::WsConnection conn = plat::ConnectWebSocket(server.Url());
    for (const QString& text : texts)
        plat::WS_Send(conn, text);
    plat::CloseWebSocket(conn);
    ASSERT_TRUE(server.WaitForScripts(1, 30000));
    const std::vector<WsFrame> frames = FramesOf(server, 0x1);
    // The empty string counts too: it must arrive as a text frame with an empty payload.
    ASSERT_EQ(frames.size(), std::size(texts));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(frames[i].fin && frames[i].masked) << i;
        EXPECT_TRUE(frames[i].payload == texts[i].toUtf8())
            << i << ": " << frames[i].payload.size() << " bytes";
    }
}

TEST(WebSocketTest, ServerCloseIsAnsweredAndEndsTheConnection) {
    FakeWebSocketServer server([](WsPeer& peer) {
        peer.SendClose(1001);
        peer.WaitForEnd();
    });
    plat::WsConnection conn = plat::ConnectWebSocket(server.Url());
    // The first receive meets the server's close frame, the second finds the connection already
    // ended. Both report it as an empty text, not as an exception.
    EXPECT_EQ(plat::WS_Recv(conn), QString());
    EXPECT_EQ(plat::WS_Recv(conn), QString());
    EXPECT_EQ(ThrownMessage([&] { plat::WS_Send(conn, kText); }),
              QStringLiteral("WinHttpWebSocketSend failed"));
    EXPECT_TRUE(conn.IsOpen()); // the record stays set until it is closed
    plat::CloseWebSocket(conn);
    ASSERT_TRUE(server.WaitForScripts(1));

    const std::vector<WsFrame> frames = server.Frames();
    ASSERT_EQ(frames.size(), 1u); // the answer only; no second close, no text
    EXPECT_EQ(frames[0].opcode, 0x8);
    EXPECT_EQ(frames[0].payload, CloseBody(1001));
}

TEST(WebSocketTest, AbruptDisconnectEndsWithEmptyText) {
    FakeWebSocketServer server([](WsPeer& peer) {
        peer.SendText("one");
        // The abort waits until the client has read "one", because a reset connection may discard
        // data that has not been read yet.
        peer.WaitForSignal();
        peer.Abort();
    });
    plat::WsConnection conn = plat::ConnectWebSocket(server.Url());
    EXPECT_EQ(plat::WS_Recv(conn), QStringLiteral("one"));
    server.Signal();
    EXPECT_EQ(plat::WS_Recv(conn), QString());
    EXPECT_EQ(ThrownMessage([&] { plat::WS_Send(conn, kText); }),
              QStringLiteral("WinHttpWebSocketSend failed"));
    plat::CloseWebSocket(conn);
}

TEST(WebSocketTest, MessageOverTheLimitFailsTheReceive) {
    FakeWebSocketServer server([](WsPeer& peer) {
        peer.SendFrameHeader(0x1, 300ull << 20); // 300 MiB announced, never sent
        peer.WaitForEnd();
    });
    plat::WsConnection conn = plat::ConnectWebSocket(server.Url());
    // The limit has to be applied to the announced length, since no payload follows and waiting
    // for it would block. The code in the text is the HRESULT for out of memory.
    EXPECT_EQ(ThrownMessage([&] { plat::WS_Recv(conn); }),
              QStringLiteral("WebSocket receive failed: hr=0x8007000E"));
    // The failure is thrown once; later receives see an ended connection and return an empty text.
    EXPECT_EQ(plat::WS_Recv(conn), QString());
    plat::CloseWebSocket(conn);
    ASSERT_TRUE(server.WaitForScripts(1));
    const std::vector<WsFrame> closes = FramesOf(server, 0x8);
    ASSERT_EQ(closes.size(), 1u);
    // 1009 is the protocol's status for a message too big to process.
    EXPECT_EQ(closes[0].payload, CloseBody(1009));
}

// The process's address-space size in bytes, from /proc/self/status.
long long AddressSpaceBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line looks like "VmSize:   2048 kB". Dropping the seven characters of the label,
    // trimming and taking the first word gives 2048, which is 2097152 bytes.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

TEST(WebSocketTest, AnnouncedSizeIsNotReservedBeforeTheBytesArrive) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves the address space itself";
#endif
    // A frame announcing just under the 256 MiB limit, a few bytes of it, then the end: under an
    // address-space limit far below the announced size the receive ends cleanly, as bytes or as
    // decoded text.
    for (const bool decoded : {false, true}) {
        FakeWebSocketServer server([](WsPeer& peer) {
            // One byte below the limit, 268435455, so the size check lets the frame pass and the
            // client goes on to read its payload.
            peer.SendFrameHeader(0x1, (256ull << 20) - 1);
            peer.SendRaw(QByteArray(1000, 'x'));
            peer.Abort();
        });
        auto result = plat::WebSocketClient::Connect(server.Url());
        ASSERT_TRUE(result.client) << result.detail.toStdString();
        // Measured after connecting, so that the memory already taken by the server and the
        // handshake does not eat into the headroom.
        const long long used = AddressSpaceBytes();
        ASSERT_GT(used, 0);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
        rlimit tight = saved;
        // With 96 MiB of headroom, reserving the announced 256 MiB at once must fail, while 1000
        // real bytes fit easily. Only the soft limit is lowered, which lets the process raise it
        // again afterwards.
        tight.rlim_cur = static_cast<rlim_t>(used + (96ll << 20));
        ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
        // Starts at a value the test does not accept, so a receive that throws cannot pass the
        // status check.
        plat::WebSocketClient::ReceiveStatus status = plat::WebSocketClient::ReceiveStatus::Message;
        bool threw = false;
        try {
            status = decoded ? result.client->ReceiveString().status : result.client->ReceiveText().status;
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        // The limit covers the whole process, so it is lifted before any expectation can allocate.
        // Catching bad_alloc above makes sure this line is reached in that case.
        setrlimit(RLIMIT_AS, &saved);
        EXPECT_FALSE(threw) << "decoded " << decoded;
        EXPECT_EQ(status, plat::WebSocketClient::ReceiveStatus::Ended) << "decoded " << decoded;
    }
}

TEST(WebSocketTest, LimitCountsTheWholeFragmentedMessage) {
    FakeWebSocketServer server([](WsPeer& peer) {
        // Each fragment fits the limit of 65536 bytes alone, and so do the first two together
        // (60000). The third brings the total to 90000, so only a running sum over the message
        // notices the excess.
        peer.SendFragments({QByteArray(30000, 'a'), QByteArray(30000, 'b'), QByteArray(30000, 'c')});
        peer.WaitForEnd();
    });
    plat::WebSocketOptions options;
    options.maxMessageBytes = 64 * 1024;
    auto result = plat::WebSocketClient::Connect(server.Url(), options);
    ASSERT_TRUE(result.client) << result.detail.toStdString();
    EXPECT_EQ(result.client->ReceiveText().status, plat::WebSocketClient::ReceiveStatus::TooLarge);
    EXPECT_TRUE(result.client->IsEnded());
}

// Frames a client must refuse: the receive reports the end, never a message or an exception.
class ProtocolViolationTest : public testing::TestWithParam<QByteArray> {};

TEST_P(ProtocolViolationTest, EndsTheConnectionWithCloseCode1002) {
    const QByteArray bad = GetParam();
    FakeWebSocketServer server([&](WsPeer& peer) {
        peer.SendRaw(bad);
        // A well-formed message follows the bad frame. A client that merely skipped the bad frame
        // would return this text instead of an empty one.
        peer.SendText("never seen");
        peer.WaitForEnd();
    });
    plat::WsConnection conn = plat::ConnectWebSocket(server.Url());
    EXPECT_EQ(plat::WS_Recv(conn), QString());
    plat::CloseWebSocket(conn);
    ASSERT_TRUE(server.WaitForScripts(1));
    const std::vector<WsFrame> closes = FramesOf(server, 0x8);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].payload, CloseBody(1002));
}

// The explicit sizes keep the zero bytes, at which a plain C string would end. In the first case
// 0x82 is the mask bit with length 2, and 60 60 unmasks to "ab": the frame is readable, yet a
// server must not mask. The last one is a ping of 126 bytes (00 7E), one more than a control frame
// may carry.
INSTANTIATE_TEST_SUITE_P(Frames, ProtocolViolationTest,
                         testing::Values(QByteArray("\x81\x82\x01\x02\x03\x04\x60\x60", 8), // masked
                                         QByteArray("\x83\x00", 2),                         // opcode 3
                                         QByteArray("\xC1\x01x", 3),                        // RSV1
                                         QByteArray("\x80\x01x", 3), // continuation first
                                         QByteArray("\x09\x00", 2),  // fragmented ping
                                         QByteArray("\x89\x7E\x00\x7E", 4) + QByteArray(126, 'p')));

TEST(WebSocketTest, RefusedUpgradeFails) {
    // 200 is a success in HTTP but no upgrade; only 101 switches protocols.
    for (const int status : {403, 200}) {
        WsHandshake handshake;
        handshake.status = status;
        FakeWebSocketServer server(nullptr, handshake);
        EXPECT_EQ(ThrownMessage([&] { plat::ConnectWebSocket(server.Url()); }),
                  QStringLiteral("WebSocket upgrade failed"))
            << status;
    }
    WsHandshake wrongAccept;
    // Here the server's proof that it read the request's key does not match, so the client must
    // give up although the server answers the upgrade.
    wrongAccept.wrongAccept = true;
    FakeWebSocketServer server([](WsPeer& peer) { peer.WaitForEnd(); }, wrongAccept);
    EXPECT_EQ(ThrownMessage([&] { plat::ConnectWebSocket(server.Url()); }),
              QStringLiteral("WebSocket upgrade failed"));
}

TEST(WebSocketTest, ConnectFailuresNameTheStep) {
    const QString refused = QStringLiteral("ws://127.0.0.1:%1/x").arg(testsupport::UnusedLoopbackPort());
    EXPECT_EQ(ThrownMessage([&] { plat::ConnectWebSocket(refused); }),
              QStringLiteral("WebSocket HTTP handshake failed"));
    // A path that would smuggle a header into the request is never sent.
    FakeWebSocketServer server([](WsPeer& peer) { peer.WaitForEnd(); });
    EXPECT_EQ(
        ThrownMessage([&] { plat::ConnectWebSocket(server.Url(QStringLiteral("/x\r\nOrigin: evil"))); }),
        QStringLiteral("WinHttpOpenRequest failed"));
    // A space would end the target early in the request line "GET /a b HTTP/1.1".
    EXPECT_EQ(ThrownMessage([&] { plat::ConnectWebSocket(server.Url(QStringLiteral("/a b"))); }),
              QStringLiteral("WinHttpOpenRequest failed"));
    // Both paths were turned down before any request went out, so the server has no head on
    // record.
    EXPECT_TRUE(server.RequestHeads().isEmpty());
}

TEST(WebSocketTest, SilentServerRunsIntoTheHandshakeTimeout) {
    WsHandshake silent;
    silent.silent = true;
    FakeWebSocketServer server(nullptr, silent);
    plat::WebSocketOptions options;
    options.handshakeTimeoutMs = 300;
    // Connect reports a failure in its result instead of throwing, which lets the test check the
    // step as a value.
    const auto result = plat::WebSocketClient::Connect(server.Url(), options);
    EXPECT_FALSE(result.client);
    EXPECT_EQ(result.failure, plat::WebSocketClient::ConnectFailure::Handshake);
}

TEST(WebSocketTest, ClosedRecordSendsNothingAndReceivesEmptyText) {
    plat::WsConnection none;
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(plat::WS_Recv(none), QString());
    // A default-constructed record behaves like an ended connection: receiving gives an empty
    // text, sending throws.
    EXPECT_EQ(ThrownMessage([&] { plat::WS_Send(none, kText); }),
              QStringLiteral("WinHttpWebSocketSend failed"));
    plat::CloseWebSocket(none); // nothing to close
}

// A receive blocked on the reader thread ends when another thread shuts the socket down or
// closes the very record it reads.
class UnblockTest : public testing::TestWithParam<bool> {};

TEST_P(UnblockTest, BlockedReceiveReturnsEmptyText) {
    const bool closeRecord = GetParam();
    FakeWebSocketServer server([](WsPeer& peer) {
        peer.WaitForSignal(30000); // sends nothing, keeps the connection
        peer.WaitForEnd();
    });
    plat::WsConnection conn = plat::ConnectWebSocket(server.Url());
    BlockedReceive receive(conn);
    // The receive waits for the socket before it is ended.
    EXPECT_TRUE(receive.Waiting());
    if (closeRecord)
        plat::CloseWebSocket(conn);
    else
        plat::ShutdownWebSocket(conn);
    // Taken before the signal, so that an end of the connection caused by the server's script
    // cannot pass for a successful unblock.
    const bool returned = receive.Returned();
    server.Signal();
    // The join comes before the ASSERT, which leaves the function at once on failure, and before
    // the text that the reader thread wrote is read.
    receive.Join();
    ASSERT_TRUE(returned);
    EXPECT_EQ(receive.Text(), QString());
    EXPECT_EQ(conn.IsOpen(), !closeRecord);
    // After a shutdown this closes the record; after a close it repeats the call on a closed one.
    // Either way the server must see exactly one close frame.
    plat::CloseWebSocket(conn);
    ASSERT_TRUE(server.WaitForScripts(1));
    const std::vector<WsFrame> closes = FramesOf(server, 0x8);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].payload, CloseBody(1000));
}

// false runs ShutdownWebSocket, true runs CloseWebSocket.
INSTANTIATE_TEST_SUITE_P(CloseOrShutdown, UnblockTest, testing::Bool());

// A sender and a receiver at once: pongs written by the receiving thread never land inside a
// long message that the sending thread is writing.
TEST(WebSocketTest, PongsNeverInterleaveWithConcurrentSends) {
    constexpr int kMessages = 8;
    const QByteArray big = PatternText(2 * 1024 * 1024);
    FakeWebSocketServer server([&](WsPeer& peer) {
        // pings starts at 1 for the ping "0" sent just below.
        int texts = 0, pongs = 0, pings = 1;
        peer.SendPing("0");
        while (texts < kMessages || pongs < pings) {
            const auto frame = peer.ReadFrame(30000);
            if (!frame)
                return;
            // The second half runs only for text frames. Texts one to seven each trigger the next
            // ping, "1" to "7", and the eighth triggers none, so pings ends at 8, equal to
            // kMessages.
            if (frame->opcode == 0x1 && ++texts < kMessages)
                peer.SendPing(QByteArray::number(pings++));
            if (frame->opcode == 0xA)
                ++pongs;
        }
        peer.SendText("done");
        peer.WaitForEnd();
    });
    plat::WsConnection conn = plat::ConnectWebSocket(server.Url());
    QString sendError;
    std::thread sender([&] {
        // An exception leaving a thread's function would terminate the process, so its message is
        // kept in sendError and checked after the join.
        sendError = ThrownMessage([&] {
            for (int i = 0; i < kMessages; ++i)
                plat::WS_Send(conn, QString::fromLatin1(big));
        });
    });
    // This single receive also answers the pings, as it reads them while waiting for "done". That
    // is what puts the pongs in competition with the sender thread.
    EXPECT_EQ(plat::WS_Recv(conn), QStringLiteral("done"));
    sender.join();
    EXPECT_EQ(sendError, QStringLiteral("(no exception)"));
    plat::CloseWebSocket(conn);
    ASSERT_TRUE(server.WaitForScripts(1, 30000));

    const std::vector<WsFrame> texts = FramesOf(server, 0x1);
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(kMessages));
    for (const WsFrame& f : texts)
        EXPECT_TRUE(f.payload == big);
    const std::vector<WsFrame> pongs = FramesOf(server, 0xA);
    ASSERT_EQ(pongs.size(), static_cast<std::size_t>(kMessages));
    // Pongs must come back in the order of their pings, with payloads "0" to "7".
    for (int i = 0; i < kMessages; ++i)
        EXPECT_EQ(pongs[i].payload, QByteArray::number(i));
}

} // namespace
