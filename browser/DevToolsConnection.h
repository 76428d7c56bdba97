#pragma once
// The one DevTools connection: the WebSocket, the message ids, every reply in flight,
// the nested waits and the reader thread that posts each message to the main window.
#include "browser/MessageIds.h"
#include "platform/json/Json.h"
#include "platform/websocket/WsConnection.h"

#include <QString>
#include <map>
#include <memory>

class TCDPReaderThread;
namespace plat {
class ReadinessWake;
}

inline const char* const kTimeoutReply = "{\"error\":\"timeout\"}";

class DevToolsConnection {
  public:
    // window: the main window whose identity the reader thread logs.
    explicit DevToolsConnection(const void* window = nullptr);
    ~DevToolsConnection();
    DevToolsConnection(const DevToolsConnection&) = delete;
    DevToolsConnection& operator=(const DevToolsConnection&) = delete;

    // Opens the WebSocket; throws plat::Exception.
    void Connect(const QString& url);
    bool IsOpen() const { return CDPSocket_.IsOpen(); }
    const plat::WsConnection& Socket() const { return CDPSocket_; }
    QString WsUrl; // the browser's DevTools address, once known

    int NextCDPId() { return ids_.NextCDPId(); }
    int NextMsgId1000() { return ids_.NextMsgId1000(); }
    int NextMsgId2000() { return ids_.NextMsgId2000(); }
    int NextMsgId3000() { return ids_.NextMsgId3000(); }

    // Sends a request without waiting for its reply; throws "WinHttpWebSocketSend failed".
    void SendCDP(const QString& request) const;

    // Before the reader thread runs: one whole message, or plat::Exception when the
    // connection ends first.
    QString RecvOrThrow() const;
    // Before the reader thread runs: sends the request and returns the reply that carries
    // its id, reading past everything else. Throws when the connection ends first.
    QString RequestSync(int id, const QString& request) const;
    // Before the reader thread runs: sends and reads until the reply whose id text is the
    // id; empty text when the connection ends or the limit passes.
    QString ReadReplyDirectly(int id, const QString& request, int limitMs) const;

    // Registers the id, sends, and handles window messages until the reply with that id
    // arrives or the time-out passes ({"error":"timeout"}). Throws when the send fails.
    QString SendAndWait(int id, const QString& request, int timeoutMs);
    // Completes the waiting entry of the reply's id; other replies are dropped. The second
    // form is handed the message already parsed, so it is not parsed again.
    void HandleCDPResponse(const QString& message);
    void HandleCDPResponse(const QString& message, const plat::json::Value& parsed);

    // Waits in progress (nested waits count each; see NestedWait).
    int ActiveWaits() const { return activeWaits_; }
    // Ends every wait at once (closing the window while waits are nested): they return the
    // time-out reply without handling further messages.
    void AbandonWaits() { abandoned_ = true; }
    bool WaitsAbandoned() const { return abandoned_; }

    void StartReaderThread();
    // Stops the reader thread, when one runs; never waits without limit.
    void StopReaderThread();
    bool ReaderThreadRunning() const { return reader_ != nullptr; }
    // Closes the WebSocket, when it is open.
    void CloseDevToolsSocket();
    // The connection's end: the reader thread is stopped before the socket closes, so it never
    // receives on a closed socket.
    void Disconnect();

  private:
    friend class NestedWait;
    struct PendingResponse {
        bool done = false;
        QString message;
    };

    plat::WsConnection CDPSocket_;
    MessageIds ids_;
    std::map<int, PendingResponse> pending_;
    int activeWaits_ = 0;
    bool abandoned_ = false;
    const void* window_;
    std::unique_ptr<TCDPReaderThread> reader_;
    // Wakes the main thread with the reader when a message arrives (platform/ui/ReadinessWake.h).
    std::unique_ptr<plat::ReadinessWake> wake_;
};

// Counts a loop that handles window messages while it waits, so that a close arriving
// inside it is put off until the loop has returned. Such a loop ends once
// WaitsAbandoned() is true.
class NestedWait {
  public:
    explicit NestedWait(DevToolsConnection& connection);
    ~NestedWait();
    NestedWait(const NestedWait&) = delete;
    NestedWait& operator=(const NestedWait&) = delete;

  private:
    DevToolsConnection& connection_;
};
