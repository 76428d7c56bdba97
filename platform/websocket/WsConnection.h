#pragma once
// WebSocket connection operations: parse a URL, connect (HTTP upgrade), send one text message,
// receive one whole text message, shut down and close.
//
// Failures, as the callers expect them:
//   ConnectWebSocket throws plat::Exception with
//     "WS URL parse error"              no host in the URL
//     "WinHttpOpen failed"              the TLS context or the system CA store (wss:// only)
//     "WinHttpOpenRequest failed"       the path holds blanks or control characters
//     "WebSocket HTTP handshake failed" name resolution, TCP connect (refused, time-out),
//                                       TLS handshake or certificate check, sending the request,
//                                       or no complete HTTP response in time
//     "WebSocket upgrade failed"        a response other than 101 or a wrong Sec-WebSocket-Accept
//   (Nothing is loaded at run time and creating the connection objects cannot fail on its own, so
//   the texts for a missing library, "WinHttpConnect failed" and the upgrade option never occur.)
//   WS_Send throws "WinHttpWebSocketSend failed" when the connection is not open, has ended, or
//     the write fails.
//   WS_Recv returns empty text when the connection is not open, was closed by either side, broke
//     (reset, end of stream) or saw a protocol violation; a binary message is skipped. A text
//     message longer than the size limit (256 MiB) fails the connection and throws
//     "WebSocket receive failed: hr=0x8007000E" (out of memory).
#include "platform/text/Exception.h"
#include "platform/websocket/WebSocketClient.h"
#include "platform/websocket/WsUrl.h"
#include <QString>
#include <memory>
#include <mutex>

namespace plat {

// One WebSocket connection. Copies share it, like copies of a handle; it is open from a
// successful ConnectWebSocket until CloseWebSocket on it. A record may be read by the receiving
// thread while another thread closes it.
class WsConnection {
  public:
    WsConnection() = default;
    WsConnection(const WsConnection& other) : client_(other.Client()) {}
    WsConnection& operator=(const WsConnection& other) {
        std::shared_ptr<WebSocketClient> client = other.Client();
        const std::lock_guard lock(mutex_);
        client_ = std::move(client);
        return *this;
    }

    bool IsOpen() const { return Client() != nullptr; }
    std::shared_ptr<WebSocketClient> Client() const {
        const std::lock_guard lock(mutex_);
        return client_;
    }

  private:
    friend WsConnection ConnectWebSocket(const QString& url);
    friend void CloseWebSocket(WsConnection& conn);
    mutable std::mutex mutex_; // guards the pointer only, never held during I/O
    std::shared_ptr<WebSocketClient> client_;
};

// ParseWsUrl: see WsUrl.h.

// Opens the connection (no Origin header, user agent "CdpClient/1.0"); throws as listed above.
WsConnection ConnectWebSocket(const QString& url);

// Sends the text as one UTF-8 text message.
void WS_Send(const WsConnection& conn, const QString& text);

// Blocks until one whole text message arrives; empty text when the connection has ended.
QString WS_Recv(const WsConnection& conn);

// The connection's socket descriptor, for watching when data arrives; -1 when it is not open.
// It stays open until CloseWebSocket.
int WS_SocketFd(const WsConnection& conn);

// Sends a close frame (status 1000) and ends the socket, so that a WS_Recv blocked on another
// thread returns empty text at once; the record stays open until CloseWebSocket.
void ShutdownWebSocket(const WsConnection& conn);

// Closes the connection (close frame 1000, socket shut down) and empties the record; never
// throws. A WS_Recv blocked on another thread returns empty text.
void CloseWebSocket(WsConnection& conn);

} // namespace plat
