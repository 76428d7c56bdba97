/*
 * Carries DevTools messages over one WebSocket and matches replies to requests by id. Before the
 * reader thread starts, callers read the socket themselves through RequestSync and RecvOrThrow.
 * Once it runs, SendAndWait notes the id in pending_ and processes events until HandleCDPResponse
 * fills that entry or the wait ends. Disconnect stops the reader before it closes the socket.
 */
#include "browser/DevToolsConnection.h"

#include "browser/ReaderThread.h"
#include "browser/ReplyId.h"
#include "browser/SocketDeadline.h"
#include "core/Log.h"
#include "platform/events/ReadinessWake.h"
#include "platform/events/WindowMessages.h"
#include "platform/json/Json.h"

#include <QCoreApplication>
#include <QThread>

DevToolsConnection::DevToolsConnection(const void* window) : window_(window) {}

DevToolsConnection::~DevToolsConnection() {
    Disconnect();
}

// Counts a wait for as long as the object lives, so the count falls again when the wait is left by
// an exception.
NestedWait::NestedWait(DevToolsConnection& connection) : connection_(connection) {
    ++connection_.activeWaits_;
}
NestedWait::~NestedWait() {
    --connection_.activeWaits_;
}

void DevToolsConnection::Connect(const QString& url) {
    CDPSocket_ = plat::ConnectWebSocket(url);
}

void DevToolsConnection::SendCDP(const QString& request) const {
    plat::WS_Send(CDPSocket_, request);
}

QString DevToolsConnection::RecvOrThrow() const {
    QString message = plat::WS_Recv(CDPSocket_);
    if (message.isEmpty())
        throw plat::Exception(QStringLiteral("WebSocket connection closed"));
    return message;
}

// Drops every message before the matching reply, events included, and has no time limit of its
// own. A closed connection throws.
QString DevToolsConnection::RequestSync(int id, const QString& request) const {
    plat::WS_Send(CDPSocket_, request);
    for (;;) {
        const QString message = RecvOrThrow();
        if (NumericReplyId(message) == id)
            return message;
    }
}

// Differs from RequestSync in that reads are limited to limitMs and a closed connection gives
// empty text instead of an exception. Messages with other ids are discarded.
QString DevToolsConnection::ReadReplyDirectly(int id, const QString& request, int limitMs) const {
    plat::WS_Send(CDPSocket_, request);
    const SocketDeadline deadline(CDPSocket_, limitMs);
    for (;;) {
        const QString message = plat::WS_Recv(CDPSocket_);
        if (message.isEmpty())
            return {};
        const auto v = plat::json::Parse(message);
        if (v && ReplyIdTextIs(*v, id))
            return message;
    }
}

QString DevToolsConnection::SendAndWait(int id, const QString& request, int timeoutMs) {
    // HandleCDPResponse drops replies whose id has no entry, so the entry must exist before any
    // event is processed. A failed send removes it again.
    pending_[id] = PendingResponse{};
    try {
        SendCDP(request);
    } catch (...) {
        pending_.erase(id);
        throw;
    }
    const NestedWait scope(*this);
    const auto answered = [&] {
        // Looked up afresh each time, since events handled during the wait may start further waits
        // that change pending_.
        const auto it = pending_.find(id);
        return it != pending_.end() && it->second.done;
    };
    // Returns the moment the reply has been handled, whatever else is still to come.
    plat::ProcessEventsUntil([&] { return answered() || abandoned_; }, timeoutMs);
    // Tested before giving up, so a reply that arrived together with the abandonment still counts.
    if (answered()) {
        const auto it = pending_.find(id);
        QString reply = std::move(it->second.message);
        pending_.erase(it);
        return reply;
    }
    // With the entry gone, a reply that comes after the time-out is ignored.
    pending_.erase(id);
    return QString::fromLatin1(kTimeoutReply);
}

void DevToolsConnection::HandleCDPResponse(const QString& message) {
    if (const auto v = plat::json::Parse(message))
        HandleCDPResponse(message, *v);
}

void DevToolsConnection::HandleCDPResponse(const QString& message, const plat::json::Value& parsed) {
    int id = 0;
    // Events carry no id and end here.
    if (!ReplyIdOf(parsed, &id) || id < 0)
        return;
    auto it = pending_.find(id);
    if (it == pending_.end())
        return;
    // Only marks and stores; the waiting SendAndWait takes the text out and erases the entry.
    it->second.done = true;
    it->second.message = message;
    WriteLog(QStringLiteral("HandleCDPResponse matched id=") + QString::number(id));
}

void DevToolsConnection::StartReaderThread() {
    if (reader_)
        return;
    reader_ = std::make_unique<TCDPReaderThread>(CDPSocket_, window_);
    // Only the thread that handles the posted messages watches the socket, and only where a
    // second processor runs the reader meanwhile.
    const int fd = plat::WS_SocketFd(CDPSocket_);
    const auto* app = QCoreApplication::instance();
    if (fd >= 0 && app && QThread::currentThread() == app->thread() && plat::ReadinessWake::Worthwhile())
        wake_ = std::make_unique<plat::ReadinessWake>(fd);
}

void DevToolsConnection::StopReaderThread() {
    // Goes first, before the socket it watches is shut down.
    wake_.reset();
    if (!reader_)
        return;
    reader_->Terminate();
    // Shutting the socket down makes the blocked receive return at once, so the join
    // below never waits on the browser.
    if (CDPSocket_.IsOpen())
        plat::ShutdownWebSocket(CDPSocket_);
    reader_.reset();
}

void DevToolsConnection::Disconnect() {
    StopReaderThread();
    CloseDevToolsSocket();
}

// Does not stop the reader; while one runs, Disconnect is the way to close.
void DevToolsConnection::CloseDevToolsSocket() {
    // The socket's descriptor is watched no longer once it closes.
    wake_.reset();
    plat::CloseWebSocket(CDPSocket_);
}
