#pragma once
// A loopback WebSocket server for tests. It listens on 127.0.0.1 with a free port, performs the
// upgrade (or answers a scripted status), then runs the test's script for each connection on its
// own thread. The script sends frames of any kind through a WsPeer and reads the client's
// frames, which the server records unmasked together with their mask bit and the request heads.
// The destructor wakes every blocked call and joins the thread.
#include "tests/support/ServerStream.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace testsupport {

struct WsFrame {
    bool fin = true;
    int opcode = 0;
    bool masked = false;
    QByteArray mask;    // the four key bytes when masked
    QByteArray payload; // unmasked
};

struct WsHandshake {
    int status = 101;         // another status is answered with an empty body, then closed
    bool wrongAccept = false; // 101 with a Sec-WebSocket-Accept that does not match the key
    bool silent = false;      // reads the request and never answers
    QByteArray afterResponse; // bytes sent in the same write as the 101 response
    // A GET of /json/version is answered with this server's address, as a browser's DevTools
    // endpoint answers, and closed; no script runs for it.
    bool answerVersion = false;
};

class FakeWebSocketServer;

// The server's side of one connection, used by the script on the server thread. After Abort()
// or the server's stop every call fails at once.
class WsPeer {
  public:
    bool SendRaw(QByteArrayView bytes);
    bool SendFrame(int opcode, QByteArrayView payload, bool fin = true);
    bool SendText(QByteArrayView text) { return SendFrame(0x1, text); }
    bool SendBinary(QByteArrayView data) { return SendFrame(0x2, data); }
    bool SendPing(QByteArrayView payload) { return SendFrame(0x9, payload); }
    bool SendClose(int code); // a close frame with the status code and no reason
    // One message in pieces: the first frame with the opcode, then continuation frames, the last final.
    bool SendFragments(const QList<QByteArray>& pieces, int opcode = 0x1);
    // Only a frame header announcing a payload of that size (for size limits).
    bool SendFrameHeader(int opcode, unsigned long long payloadSize, bool fin = true);

    // Reads one client frame (recorded); nullopt at end of stream, on time-out or stop.
    std::optional<WsFrame> ReadFrame(int timeoutMs = 10000);
    // Reads and records frames until the client ends the connection; false on time-out.
    bool WaitForEnd(int timeoutMs = 10000);
    // Ends the connection with a TCP reset, without a close frame.
    void Abort();
    // Blocks until the test calls FakeWebSocketServer::Signal(); false on time-out or stop.
    bool WaitForSignal(int timeoutMs = 10000);

    const QByteArray& RequestHead() const { return requestHead_; }

  private:
    friend class FakeWebSocketServer;
    WsPeer(FakeWebSocketServer& server, ServerStream& stream, QByteArray requestHead, QByteArray pending)
        : server_(server), stream_(stream), requestHead_(std::move(requestHead)),
          buffer_(std::move(pending)) {}
    bool ReadExact(char* dst, std::size_t size, int timeoutMs);

    FakeWebSocketServer& server_;
    ServerStream& stream_;
    QByteArray requestHead_;
    QByteArray buffer_; // bytes read but not yet taken
    bool aborted_ = false;
};

class FakeWebSocketServer {
  public:
    using Script = std::function<void(WsPeer&)>;
    explicit FakeWebSocketServer(Script script, WsHandshake handshake = WsHandshake(),
                                 StreamFactory streamFactory = StreamFactory());
    ~FakeWebSocketServer();
    FakeWebSocketServer(const FakeWebSocketServer&) = delete;
    FakeWebSocketServer& operator=(const FakeWebSocketServer&) = delete;

    quint16 port() const { return port_; }
    // "ws://127.0.0.1:<port>" followed by the path.
    QString Url(const QString& path = QStringLiteral("/devtools/browser/test")) const;

    // Wakes one WaitForSignal of a script.
    void Signal();
    // Waits until the scripts of that many connections have returned.
    bool WaitForScripts(int count, int timeoutMs = 10000);

    QList<QByteArray> RequestHeads() const; // every connection's request head, in order
    std::vector<WsFrame> Frames() const;    // every frame the scripts read, in order

  private:
    friend class WsPeer;
    void Run();
    bool Serve(int fd); // true when a script ran
    bool Stopping() const;

    Script script_;
    WsHandshake handshake_;
    StreamFactory streamFactory_;
    int listenFd_ = -1;
    quint16 port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    int currentFd_ = -1; // the connection being served; closed under mutex_
    int signals_ = 0;
    int scriptsDone_ = 0;
    QList<QByteArray> requestHeads_;
    std::vector<WsFrame> frames_;
    std::thread thread_;
};

} // namespace testsupport
