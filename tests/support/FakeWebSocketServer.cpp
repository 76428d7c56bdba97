/*
 * Serves connections one after another on a single thread: Run accepts, Serve reads the request
 * head, answers the handshake and calls the script with a WsPeer, and Run closes the socket before
 * it accepts again. A client that connects meanwhile waits in the listen queue. WsPeer builds
 * frames and parses them from a buffer that starts with what followed the request head. Records,
 * signals, counters and currentFd_ are shared with the test's thread under mutex_. Stopping sets
 * stopping_, shuts the sockets down and notifies changed_, so that blocked reads and waits return
 * before the join.
 */
#include "tests/support/FakeWebSocketServer.h"

#include "tests/support/LoopbackSocket.h"
#include <QCryptographicHash>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRequestTimeoutMs = 10000;
constexpr qsizetype kMaxRequestHead = 64 * 1024;

QByteArray AcceptFor(const QByteArray& key) {
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
        .toBase64();
}

QByteArray FrameHeader(int opcode, unsigned long long size, bool fin) {
    QByteArray head;
    // The mask bit in the next byte stays clear, as a server's frames go unmasked. A final text
    // frame starts with 0x81, a first fragment of text with 0x01.
    head.append(static_cast<char>((fin ? 0x80 : 0x00) | (opcode & 0x0F)));
    if (size < 126) {
        head.append(static_cast<char>(size));
    } else if (size <= 0xFFFF) {
        // Sizes from 126 to 65535 take two bytes, high byte first: 300 is sent as 126, 1, 44.
        head.append(static_cast<char>(126));
        head.append(static_cast<char>(size >> 8));
        head.append(static_cast<char>(size & 0xFF));
    } else {
        head.append(static_cast<char>(127));
        for (int i = 7; i >= 0; --i)
            head.append(static_cast<char>((size >> (8 * i)) & 0xFF));
    }
    return head;
}

int MillisecondsLeft(Clock::time_point deadline) {
    // Rounded up, so that 0.4 ms left gives 1 and not 0; a deadline already past gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

// ---- WsPeer ----

bool WsPeer::SendRaw(QByteArrayView bytes) {
    // Stopping() takes mutex_, so no caller may hold it here.
    if (aborted_ || server_.Stopping())
        return false;
    return stream_.WriteAll(bytes);
}

bool WsPeer::SendFrame(int opcode, QByteArrayView payload, bool fin) {
    QByteArray frame = FrameHeader(opcode, static_cast<unsigned long long>(payload.size()), fin);
    frame.append(payload);
    return SendRaw(frame);
}

bool WsPeer::SendFrameHeader(int opcode, unsigned long long payloadSize, bool fin) {
    return SendRaw(FrameHeader(opcode, payloadSize, fin));
}

bool WsPeer::SendClose(int code) {
    // High byte first: 1000 becomes 0x03, 0xE8.
    const char body[2] = {static_cast<char>((code >> 8) & 0xFF), static_cast<char>(code & 0xFF)};
    return SendFrame(0x8, QByteArrayView(body, 2));
}

bool WsPeer::SendFragments(const QList<QByteArray>& pieces, int opcode) {
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Three pieces go out as opcode, 0 and 0 with only the third final; a single piece is one
        // final frame. An empty list sends nothing and returns true.
        if (!SendFrame(i == 0 ? opcode : 0x0, pieces[i], i + 1 == pieces.size()))
            return false;
    }
    return true;
}

bool WsPeer::ReadExact(char* dst, std::size_t size, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A read may bring more than was asked for; the rest stays in buffer_ for the next call, which
    // then may need no read at all. On failure dst is untouched and the bytes stay buffered.
    while (static_cast<std::size_t>(buffer_.size()) < size) {
        if (aborted_)
            return false;
        char chunk[64 * 1024];
        const long n = stream_.Read(chunk, sizeof chunk, MillisecondsLeft(deadline));
        if (n <= 0)
            return false;
        buffer_.append(chunk, n);
    }
    std::memcpy(dst, buffer_.constData(), size);
    buffer_.remove(0, static_cast<qsizetype>(size));
    return true;
}

std::optional<WsFrame> WsPeer::ReadFrame(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    unsigned char head[2];
    if (!ReadExact(reinterpret_cast<char*>(head), 2, timeoutMs))
        return std::nullopt;
    WsFrame frame;
    frame.fin = (head[0] & 0x80) != 0;
    frame.opcode = head[0] & 0x0F;
    frame.masked = (head[1] & 0x80) != 0;
    unsigned long long size = head[1] & 0x7F;
    if (size >= 126) {
        unsigned char ext[8];
        const int n = size == 126 ? 2 : 8;
        if (!ReadExact(reinterpret_cast<char*>(ext), n, MillisecondsLeft(deadline)))
            return std::nullopt;
        size = 0;
        for (int i = 0; i < n; ++i)
            size = (size << 8) | ext[i];
    }
    // Tested before the resize below, so an announced size above 1 GiB costs no memory.
    if (size > (1ull << 30))
        return std::nullopt;
    unsigned char key[4] = {0, 0, 0, 0};
    if (frame.masked) {
        if (!ReadExact(reinterpret_cast<char*>(key), 4, MillisecondsLeft(deadline)))
            return std::nullopt;
        frame.mask = QByteArray(reinterpret_cast<const char*>(key), 4);
    }
    frame.payload.resize(static_cast<qsizetype>(size));
    if (size > 0 && !ReadExact(frame.payload.data(), size, MillisecondsLeft(deadline)))
        return std::nullopt;
    // Byte i was masked with key byte i modulo 4, so byte 5 goes with key[1]; a second XOR
    // restores it.
    for (qsizetype i = 0; i < frame.payload.size(); ++i)
        frame.payload[i] = static_cast<char>(frame.payload[i] ^ key[i % 4]);
    {
        const std::lock_guard lock(server_.mutex_);
        server_.frames_.push_back(frame);
    }
    return frame;
}

bool WsPeer::WaitForEnd(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ReadFrame(MillisecondsLeft(deadline))) {
    }
    // ReadFrame gives nullopt for a time-out as well as for the end, so the clock decides: time
    // left over is taken as the end. A close frame alone does not stop the loop.
    return Clock::now() < deadline;
}

void WsPeer::Abort() {
    if (aborted_)
        return;
    aborted_ = true;
    const std::lock_guard lock(server_.mutex_);
    if (server_.currentFd_ >= 0) {
        // Lingering for zero seconds makes close drop unsent data and send a reset in place of the
        // orderly end.
        const linger reset{1, 0};
        ::setsockopt(server_.currentFd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(server_.currentFd_);
        // Tells Run and the destructor that the socket is gone; a second close could hit a number
        // already reused.
        server_.currentFd_ = -1;
    }
}

bool WsPeer::WaitForSignal(int timeoutMs) {
    std::unique_lock lock(server_.mutex_);
    // Signals are counted, so one given before the script waits is not lost, and two let two waits
    // through.
    server_.changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return server_.signals_ > 0 || server_.stopping_; });
    if (server_.stopping_ || server_.signals_ == 0)
        return false;
    --server_.signals_;
    return true;
}

// ---- FakeWebSocketServer ----

FakeWebSocketServer::FakeWebSocketServer(Script script, WsHandshake handshake, StreamFactory streamFactory)
    : script_(std::move(script)), handshake_(std::move(handshake)), streamFactory_(std::move(streamFactory)) {
    listenFd_ = ListenOnLoopback(&port_);
    if (listenFd_ < 0)
        throw std::runtime_error("FakeWebSocketServer: cannot listen on 127.0.0.1");
    thread_ = std::thread([this] { Run(); });
}

FakeWebSocketServer::~FakeWebSocketServer() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        // Makes a script blocked in a read or write return; the join below still waits for the
        // script itself to finish.
        if (currentFd_ >= 0)
            ::shutdown(currentFd_, SHUT_RDWR);
    }
    changed_.notify_all();
    ::shutdown(listenFd_, SHUT_RDWR); // wakes the blocked accept
    thread_.join();
    ::close(listenFd_);
}

QString FakeWebSocketServer::Url(const QString& path) const {
    return QStringLiteral("ws://127.0.0.1:%1%2").arg(port_).arg(path);
}

void FakeWebSocketServer::Signal() {
    {
        const std::lock_guard lock(mutex_);
        ++signals_;
    }
    changed_.notify_all();
}

bool FakeWebSocketServer::WaitForScripts(int count, int timeoutMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return scriptsDone_ >= count; });
}

QList<QByteArray> FakeWebSocketServer::RequestHeads() const {
    const std::lock_guard lock(mutex_);
    return requestHeads_;
}

std::vector<WsFrame> FakeWebSocketServer::Frames() const {
    const std::lock_guard lock(mutex_);
    return frames_;
}

bool FakeWebSocketServer::Stopping() const {
    const std::lock_guard lock(mutex_);
    return stopping_;
}

void FakeWebSocketServer::Run() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if ((errno == EINTR || errno == ECONNABORTED) && !Stopping())
                continue;
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(fd);
                return;
            }
            currentFd_ = fd;
        }
        const bool scripted = Serve(fd);
        {
            const std::lock_guard lock(mutex_);
            if (currentFd_ >= 0) // Abort() may have closed it already
                ::close(currentFd_);
            currentFd_ = -1;
            // Counted after the close, so the socket is already closed when WaitForScripts
            // returns.
            if (scripted)
                ++scriptsDone_;
        }
        changed_.notify_all();
    }
}

// The result says whether the connection counts for WaitForScripts. One that is refused, kept
// silent or broken off early counts too; an answer to /json/version does not.
bool FakeWebSocketServer::Serve(int fd) {
    std::unique_ptr<ServerStream> stream = streamFactory_ ? streamFactory_(fd) : PlainStream(fd);
    if (!stream)
        return true;

    QByteArray data;
    qsizetype end = -1;
    while ((end = data.indexOf("\r\n\r\n")) < 0) {
        char chunk[4096];
        const long n = stream->Read(chunk, sizeof chunk, kRequestTimeoutMs);
        if (n <= 0 || data.size() > kMaxRequestHead)
            return true;
        data.append(chunk, n);
    }
    const QByteArray head = data.left(end);
    {
        const std::lock_guard lock(mutex_);
        requestHeads_.append(head);
    }
    if (handshake_.answerVersion && head.startsWith("GET /json/version ")) {
        const QByteArray body =
            "{\"Browser\":\"StandIn/1\",\"webSocketDebuggerUrl\":\"" + Url().toUtf8() + "\"}";
        stream->WriteAll("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        return false;
    }

    if (handshake_.silent) {
        char chunk[4096];
        // Only 0 ends the wait; a negative result goes round again, and the one-second limit
        // brings regular looks at Stopping().
        while (!Stopping() && stream->Read(chunk, sizeof chunk, 1000) != 0) {
        }
        return true;
    }
    if (handshake_.status != 101) {
        stream->WriteAll("HTTP/1.1 " + QByteArray::number(handshake_.status) +
                         " Refused\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return true;
    }
    const QByteArray key = HeaderValue(head, "Sec-WebSocket-Key").value_or(QByteArray());
    const QByteArray accept = AcceptFor(handshake_.wrongAccept ? key + "x" : key);
    QByteArray response = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: " +
                          accept + "\r\n\r\n";
    response += handshake_.afterResponse;
    if (!stream->WriteAll(response))
        return true;

    // Frames sent right behind the request may already be in data. peer refers to the local
    // stream, so a script must not keep it after it returns.
    WsPeer peer(*this, *stream, head, data.mid(end + 4));
    if (script_)
        script_(peer);
    return true;
}

} // namespace testsupport
