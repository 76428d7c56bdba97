#pragma once
// An RFC 6455 WebSocket client for ws:// and wss:// URLs: text messages out, whole text messages
// in. One thread may receive while another sends; sends and control replies (pong, close) share
// a write lock so their frames never interleave. Close() from any thread wakes a blocked receive.
#include "platform/text/Utf8Decoder.h"
#include "platform/websocket/SocketStream.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

struct WebSocketOptions {
    int connectTimeoutMs = 60000;   // TCP connect over all resolved addresses; 0 = no limit
    int handshakeTimeoutMs = 30000; // TLS handshake plus upgrade request and response; 0 = no limit
    int sendTimeoutMs = 30000;      // writing one frame; 0 = no limit
    std::size_t maxMessageBytes = std::size_t(256) << 20; // a longer incoming text message fails
    QByteArray userAgent = "CdpClient/1.0";
};

class WebSocketClient {
  public:
    enum class ConnectFailure {
        None,
        BadUrl,     // no host in the URL
        TlsContext, // the TLS context or the CA store could not be set up
        BadPath,    // the path holds blanks or control characters
        Handshake,  // name resolution, TCP connect, TLS, or no complete HTTP response
        Upgrade,    // an HTTP response that is not a valid 101 upgrade
    };
    struct ConnectResult {
        std::shared_ptr<WebSocketClient> client; // set exactly when failure is None
        ConnectFailure failure = ConnectFailure::None;
        QString detail; // what failed, for a log line
    };
    static ConnectResult Connect(const QString& url, const WebSocketOptions& options = WebSocketOptions());

    enum class ReceiveStatus {
        Message,  // text holds one whole text message (UTF-8), possibly empty
        Ended,    // closed by either side, broken, or a protocol violation by the server
        TooLarge, // the message exceeded maxMessageBytes; the connection has been failed
    };
    struct Received {
        ReceiveStatus status = ReceiveStatus::Ended;
        QByteArray text;
    };
    // Blocks without a time limit until a whole text message arrives or the connection ends.
    // Pings are answered, pongs ignored, binary messages skipped whole.
    Received ReceiveText();
    // The same, the message decoded from UTF-8 while it arrives (the text QString::fromUtf8
    // gives), so that its bytes are never held whole.
    struct ReceivedString {
        ReceiveStatus status = ReceiveStatus::Ended;
        QString text;
    };
    ReceivedString ReceiveString();

    // One text message in one frame; false when the connection has ended or the write failed
    // (a failed write ends the connection, since a partial frame cannot be taken back).
    bool SendText(QByteArrayView utf8);
    // The same for a text given in UTF-16, sent as its UTF-8.
    bool SendText(QStringView text);

    // Sends a close frame with the code (when the write lock comes free within a second) and
    // shuts the socket down; any thread, any number of times.
    void Close(quint16 code = 1000) noexcept;
    bool IsEnded() const noexcept { return ended_.load(); }
    // The socket's descriptor, open while this client lives.
    int Fd() const noexcept;

    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

  private:
    WebSocketClient(std::unique_ptr<SocketStream> stream, const WebSocketOptions& options);

    bool ReadResponseHead(QByteArray* head, Deadline deadline, QString* detail);
    bool sendFrame(const QByteArray& frame);          // under the write lock; a failed write ends it
    bool Consume(char* dst, unsigned long long size); // dst nullptr: skip the bytes
    bool ConsumeInto(QByteArray& message, unsigned long long size); // appends the bytes
    // Hands the bytes over as they are read, a buffer at a time.
    bool ConsumeWith(unsigned long long size, const std::function<void(QByteArrayView)>& take);
    // Reads frames until one whole text message has arrived: each of its frames' payloads goes to
    // takePayload (which consumes exactly the size given; false when the connection broke).
    ReceiveStatus receiveMessage(const std::function<bool(unsigned long long size)>& takePayload);
    ReceiveStatus End();
    ReceiveStatus Fail(quint16 code);
    void SendControl(unsigned char opcode, QByteArrayView payload);
    void CloseWithBody(QByteArrayView body) noexcept;

    std::unique_ptr<SocketStream> stream_;
    WebSocketOptions options_;

    std::mutex readMutex_; // one receiver at a time owns the buffer and the decoder below
    std::vector<char> buf_;
    std::size_t bufBegin_ = 0;
    std::size_t bufEnd_ = 0;
    Utf8Decoder decoder_;

    std::mutex writeMutex_;
    std::atomic<bool> closeSent_{false};
    std::atomic<bool> ended_{false};
};

} // namespace plat
