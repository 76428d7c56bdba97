/*
 * Turns the results of WebSocketClient into the exceptions and empty texts that callers of these
 * functions expect. The functions working on an open connection take their own shared reference
 * first, so the client outlives a CloseWebSocket on another thread, and sending or receiving runs
 * without the record's lock.
 */
#include "platform/websocket/WsConnection.h"

namespace plat {

WsConnection ConnectWebSocket(const QString& url) {
    WebSocketClient::ConnectResult result = WebSocketClient::Connect(url);
    switch (result.failure) {
    case WebSocketClient::ConnectFailure::None:
        break;
    case WebSocketClient::ConnectFailure::BadUrl:
        throw Exception(QStringLiteral("WS URL parse error"));
    case WebSocketClient::ConnectFailure::TlsContext:
        throw Exception(QStringLiteral("WinHttpOpen failed"));
    case WebSocketClient::ConnectFailure::BadPath:
        throw Exception(QStringLiteral("WinHttpOpenRequest failed"));
    case WebSocketClient::ConnectFailure::Handshake:
        throw Exception(QStringLiteral("WebSocket HTTP handshake failed"));
    case WebSocketClient::ConnectFailure::Upgrade:
        throw Exception(QStringLiteral("WebSocket upgrade failed"));
    }
    WsConnection conn;
    conn.client_ = std::move(result.client);
    return conn;
}

void WS_Send(const WsConnection& conn, const QString& text) {
    const std::shared_ptr<WebSocketClient> client = conn.Client();
    // A record that is not open and a failed send give the same exception.
    if (!client || !client->SendText(QStringView(text)))
        throw Exception(QStringLiteral("WinHttpWebSocketSend failed"));
}

QString WS_Recv(const WsConnection& conn) {
    const std::shared_ptr<WebSocketClient> client = conn.Client();
    if (!client)
        return {};
    // Blocks while holding only the local reference, so the record can be closed meanwhile.
    WebSocketClient::ReceivedString received = client->ReceiveString();
    switch (received.status) {
    case WebSocketClient::ReceiveStatus::Message:
        return std::move(received.text);
    case WebSocketClient::ReceiveStatus::Ended:
        // An empty text message looks the same to the caller as an ended connection.
        return {};
    case WebSocketClient::ReceiveStatus::TooLarge:
        break;
    }
    constexpr quint32 kOutOfMemory = 0x8007000E;
    // Padded to eight digits; toUpper() applies to the digits alone, so the "0x" stays in lower
    // case.
    throw Exception(QStringLiteral("WebSocket receive failed: hr=0x") +
                    QStringLiteral("%1").arg(kOutOfMemory, 8, 16, QLatin1Char('0')).toUpper());
}

int WS_SocketFd(const WsConnection& conn) {
    const std::shared_ptr<WebSocketClient> client = conn.Client();
    return client ? client->Fd() : -1;
}

void ShutdownWebSocket(const WsConnection& conn) {
    // The pointer stays in the record, so IsOpen() remains true although the client has ended.
    if (const std::shared_ptr<WebSocketClient> client = conn.Client())
        client->Close(1000);
}

void CloseWebSocket(WsConnection& conn) {
    // The receiving thread keeps its own reference until its receive returns, so the socket is
    // released only when nobody uses it any more.
    std::shared_ptr<WebSocketClient> client;
    {
        // The lock covers only the taking of the pointer. Close can wait for a busy sender and
        // must run outside it, or other users of the record would be held up. A second call finds
        // no client and does nothing.
        const std::lock_guard lock(conn.mutex_);
        client = std::move(conn.client_);
        conn.client_.reset();
    }
    if (client)
        client->Close(1000);
}

} // namespace plat
