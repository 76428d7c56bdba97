/*
 * Runs the client side of a WebSocket connection over a SocketStream: the HTTP upgrade first, then
 * frames in both directions. Connect reads the server's reply into the same buffer that the frame
 * reader continues from, so frames arriving together with the reply are not lost. Both receive
 * methods run receiveMessage under the read lock and differ in what they do with the payload
 * bytes. Senders, pong replies and the close frame take turns through the write lock. The flags
 * closeSent_ and ended_ link the two sides: once either is set, no further text or pong frame is
 * started, and the final stream shutdown wakes a blocked reader.
 */
#include "platform/websocket/WebSocketClient.h"

#include "platform/websocket/WsFrame.h"
#include "platform/websocket/WsUrl.h"
#include <QList>
#include <algorithm>
#include <cstring>
#include <thread>

namespace plat {
namespace {

// Besides sizing the receive buffer, this is the size from which Consume reads past the buffer and
// the smallest growth step ConsumeInto plans for.
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kMaxResponseHead = 16 * 1024;

// Request-line and Host-header text must not carry blanks or control characters (no header
// injection through a URL from outside).
bool IsPrintableAscii(const QString& text) {
    // The bounds leave out space (0x20), DEL (0x7F) and everything beyond ASCII, so the later
    // toLatin1() calls lose nothing. Empty text passes.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
}

// Headers stay in the order received and duplicates are kept; HeaderValue returns the first match.
struct ResponseHead {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased, values trimmed
};

// Splits at LF and trims each piece, which also removes the CR. When this returns false, out may
// already be partly changed and must not be used.
bool ParseResponseHead(const QByteArray& head, ResponseHead* out) {
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray statusLine = lines.value(0).trimmed();
    // "HTTP/1.1 101 Switching Protocols"
    if (!statusLine.startsWith("HTTP/"))
        return false;
    const QList<QByteArray> parts = statusLine.split(' ');
    // The status must be exactly three characters after a single blank: "HTTP/1.1 101 Switching
    // Protocols" gives parts[1] = "101", while two blanks in a row give an empty part and are
    // refused.
    if (parts.size() < 2 || parts[1].size() != 3)
        return false;
    bool ok = false;
    out->status = parts[1].toInt(&ok);
    if (!ok)
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Covers both a line without a colon (-1) and one with an empty name (0); such lines are
        // skipped, not treated as errors. Only the first colon splits, so a value may contain more
        // of them.
        if (colon <= 0)
            continue;
        out->headers.append({lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
    }
    return true;
}

// The name must be given in lower case, as the stored names are. A missing header and an empty one
// both give an empty result.
QByteArray HeaderValue(const ResponseHead& head, const QByteArray& name) {
    for (const auto& [key, value] : head.headers)
        if (key == name)
            return value;
    return {};
}

// Looks through a comma-separated list without regard to case: "keep-alive, Upgrade" contains the
// token "upgrade". The token itself must be passed in lower case.
bool HasToken(const QByteArray& value, const QByteArray& token) {
    for (const QByteArray& part : value.split(','))
        if (part.trimmed().toLower() == token)
            return true;
    return false;
}

} // namespace

// The buffer gets its full size once and is not resized afterwards; bufBegin_ and bufEnd_ mark the
// unread bytes in it.
WebSocketClient::WebSocketClient(std::unique_ptr<SocketStream> stream, const WebSocketOptions& options)
    : stream_(std::move(stream)), options_(options), buf_(kBufferSize) {}

WebSocketClient::~WebSocketClient() = default;

int WebSocketClient::Fd() const noexcept {
    return stream_->Fd();
}

WebSocketClient::ConnectResult WebSocketClient::Connect(const QString& url, const WebSocketOptions& options) {
    ConnectResult result;
    // Every failure leaves through here, so a result never carries both a client and a failure.
    // The local stream or client is destroyed on return, which closes the socket.
    auto fail = [&result](ConnectFailure failure, QString detail) {
        result.client.reset();
        result.failure = failure;
        result.detail = std::move(detail);
        return result;
    };

    QString host, path;
    quint16 port = 0;
    if (!ParseWsUrl(url, host, port, path))
        return fail(ConnectFailure::BadUrl, QStringLiteral("no host in the URL"));
    const bool secure = IsSecureWsUrl(url);

    std::shared_ptr<TlsContext> tls;
    QString detail;
    if (secure) {
        // Created before the path is checked, so a wss URL with both problems reports TlsContext
        // rather than BadPath.
        tls = TlsContext::Create(&detail);
        if (!tls)
            return fail(ConnectFailure::TlsContext, detail);
    }
    if (!IsPrintableAscii(path))
        return fail(ConnectFailure::BadPath, QStringLiteral("invalid characters in the path"));
    if (!IsPrintableAscii(host))
        return fail(ConnectFailure::Handshake, QStringLiteral("invalid host name"));

    const std::string hostText = host.toStdString();
    std::unique_ptr<SocketStream> stream =
        SocketStream::Connect(hostText, port, DeadlineAfter(options.connectTimeoutMs), &detail);
    if (!stream)
        return fail(ConnectFailure::Handshake, detail);
    // One deadline covers TLS, the request and the whole response, and it starts only after the
    // TCP connect. With the defaults that is 60 s to connect, then 30 s for all the rest.
    const Deadline deadline = DeadlineAfter(options.handshakeTimeoutMs);
    if (secure && !stream->StartTls(tls, hostText, deadline, &detail))
        return fail(ConnectFailure::Handshake, detail);

    const QByteArray key = ws::RandomHandshakeKey();
    if (key.isEmpty())
        return fail(ConnectFailure::Handshake, QStringLiteral("random source failed"));
    QByteArray hostHeader = host.toLatin1();
    // The port is named only when it differs from the scheme's default: ws on 8080 sends
    // "host:8080", wss on 443 just "host", but wss on 80 sends "host:80".
    if (port != (secure ? 443 : 80))
        hostHeader += ':' + QByteArray::number(port);
    QByteArray request = "GET " + path.toLatin1() + " HTTP/1.1\r\n";
    request += "Host: " + hostHeader + "\r\n";
    request += "Upgrade: websocket\r\nConnection: Upgrade\r\n";
    request += "Sec-WebSocket-Key: " + key + "\r\n";
    request += "Sec-WebSocket-Version: 13\r\n";
    if (!options.userAgent.isEmpty())
        request += "User-Agent: " + options.userAgent + "\r\n";
    request += "\r\n";

    // The client takes over the stream before the request goes out because the reply must land in
    // its buffer. The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<WebSocketClient> client(new WebSocketClient(std::move(stream), options));
    if (!client->stream_->WriteAll(request.constData(), static_cast<std::size_t>(request.size()), deadline))
        return fail(ConnectFailure::Handshake, QStringLiteral("sending the upgrade request failed"));
    QByteArray headText;
    if (!client->ReadResponseHead(&headText, deadline, &detail))
        return fail(ConnectFailure::Handshake, detail);

    ResponseHead head;
    if (!ParseResponseHead(headText, &head))
        return fail(ConnectFailure::Handshake, QStringLiteral("malformed HTTP response"));
    // Redirects and authentication demands end here too; they are reported with their status, not
    // followed.
    if (head.status != 101)
        return fail(ConnectFailure::Upgrade, QStringLiteral("HTTP status %1").arg(head.status));
    // Upgrade must be this one value, whereas Connection may list further tokens.
    if (HeaderValue(head, "upgrade").toLower() != "websocket" ||
        !HasToken(HeaderValue(head, "connection"), "upgrade"))
        return fail(ConnectFailure::Upgrade, QStringLiteral("missing Upgrade or Connection header"));
    // Ties the reply to the random key of this very request. The comparison is exact, since the
    // value is Base64 and case matters.
    if (HeaderValue(head, "sec-websocket-accept") != ws::AcceptValueFor(key))
        return fail(ConnectFailure::Upgrade, QStringLiteral("wrong Sec-WebSocket-Accept"));

    result.client = std::move(client);
    return result;
}

// Collects the reply from the start of buf_ and returns it without the blank line that ends it. On
// success the buffer is left positioned at the first frame byte.
bool WebSocketClient::ReadResponseHead(QByteArray* head, Deadline deadline, QString* detail) {
    for (;;) {
        const char* begin = buf_.data();
        const char* end = begin + bufEnd_;
        static constexpr char kHeadEnd[] = "\r\n\r\n";
        // Searches from the start each time, so a terminator split between two reads is still
        // found.
        const char* found = std::search(begin, end, kHeadEnd, kHeadEnd + 4);
        if (found != end) {
            *head = QByteArray(begin, found - begin);
            // Example: a terminator at offset 126 puts the first frame at 130; with bufEnd_ at
            // 140, ten frame bytes are already waiting for Consume.
            bufBegin_ = static_cast<std::size_t>(found - begin) + 4; // frames may follow at once
            return true;
        }
        // Stopping at 16 KiB also means that the read below has more than 48 KiB of room and is
        // never asked for zero bytes.
        if (bufEnd_ >= kMaxResponseHead) {
            *detail = QStringLiteral("HTTP response header too large");
            return false;
        }
        std::size_t got = 0;
        switch (stream_->Read(buf_.data() + bufEnd_, buf_.size() - bufEnd_, &got, deadline)) {
        case SocketStream::Io::Ok:
            bufEnd_ += got;
            break;
        case SocketStream::Io::End:
            *detail = QStringLiteral("connection closed before the HTTP response");
            return false;
        case SocketStream::Io::Timeout:
            *detail = QStringLiteral("timed out waiting for the HTTP response");
            return false;
        }
    }
}

// Delivers exactly size bytes, buffered ones first, or returns false with dst perhaps partly
// filled. The reads have no deadline; a blocked one is woken by the stream's shutdown. The caller
// must hold readMutex_, except during Connect, when no other thread knows the client.
bool WebSocketClient::Consume(char* dst, unsigned long long size) {
    while (size > 0) {
        if (bufBegin_ < bufEnd_) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<unsigned long long>(size, bufEnd_ - bufBegin_));
            if (dst) {
                std::memcpy(dst, buf_.data() + bufBegin_, n);
                dst += n;
            }
            bufBegin_ += n;
            size -= n;
            continue;
        }
        // Nothing unread is left at this point, so rewinding gives the next read the whole buffer.
        bufBegin_ = bufEnd_ = 0;
        std::size_t got = 0;
        // Small requests, such as the two-byte frame head, fill the buffer, so one read can fetch
        // several short frames. Of a 200000-byte payload with 1000 bytes buffered, those are
        // copied first, then the rest is read directly until fewer than 65536 bytes remain.
        if (dst && size >= buf_.size()) {
            // Large payloads go straight to their destination.
            if (stream_->Read(dst, static_cast<std::size_t>(size), &got, std::nullopt) !=
                SocketStream::Io::Ok)
                return false;
            dst += got;
            size -= got;
        } else {
            if (stream_->Read(buf_.data(), buf_.size(), &got, std::nullopt) != SocketStream::Io::Ok)
                return false;
            bufEnd_ = got;
        }
    }
    return true;
}

bool WebSocketClient::ConsumeInto(QByteArray& message, unsigned long long size) {
    // The room grows with the bytes that really arrive, never by what a frame announces: each
    // step takes at most as much again as the message holds.
    while (size > 0) {
        // Example: 1 MiB into an empty message goes in steps of 64, 64, 128, 256 and 512 KiB, so a
        // frame that announces much and sends little costs little memory.
        const auto step = static_cast<qsizetype>(
            std::min<unsigned long long>(size, std::max<qsizetype>(kBufferSize, message.size())));
        const qsizetype have = message.size();
        // At least doubling the capacity keeps reallocations few when a message comes in many
        // small frames.
        if (have + step > message.capacity())
            message.reserve(std::max(have + step, message.capacity() * 2));
        message.resize(have + step);
        // On failure the message keeps its enlarged size with unfilled bytes at the end;
        // ReceiveText drops it, because the status is then not Message.
        if (!Consume(message.data() + have, static_cast<unsigned long long>(step)))
            return false;
        size -= static_cast<unsigned long long>(step);
    }
    return true;
}

bool WebSocketClient::ConsumeWith(unsigned long long size, const std::function<void(QByteArrayView)>& take) {
    while (size > 0) {
        if (bufBegin_ < bufEnd_) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<unsigned long long>(size, bufEnd_ - bufBegin_));
            // The view points into buf_ and holds only during this call, as the next read
            // overwrites it. Pieces end at arbitrary bytes, even inside a UTF-8 character, so the
            // taker must carry state from one call to the next.
            take(QByteArrayView(buf_.data() + bufBegin_, static_cast<qsizetype>(n)));
            bufBegin_ += n;
            size -= n;
            continue;
        }
        bufBegin_ = bufEnd_ = 0;
        std::size_t got = 0;
        if (stream_->Read(buf_.data(), buf_.size(), &got, std::nullopt) != SocketStream::Io::Ok)
            return false;
        bufEnd_ = got;
    }
    return true;
}

// For a stream that has already broken: no close frame is tried, unlike in Fail.
WebSocketClient::ReceiveStatus WebSocketClient::End() {
    ended_ = true;
    stream_->Shutdown();
    return ReceiveStatus::Ended;
}

// For protocol violations: tells the server the status code, 1002 at each call here, before ending
// the connection.
WebSocketClient::ReceiveStatus WebSocketClient::Fail(quint16 code) {
    Close(code);
    return ReceiveStatus::Ended;
}

WebSocketClient::Received WebSocketClient::ReceiveText() {
    // Held for the whole blocking receive, so a second receiver waits. Close does not take this
    // lock and can therefore interrupt it.
    const std::lock_guard lock(readMutex_);
    Received received;
    QByteArray message;
    received.status =
        receiveMessage([this, &message](unsigned long long size) { return ConsumeInto(message, size); });
    if (received.status == ReceiveStatus::Message)
        received.text = std::move(message);
    return received;
}

WebSocketClient::ReceivedString WebSocketClient::ReceiveString() {
    const std::lock_guard lock(readMutex_);
    ReceivedString received;
    received.status = receiveMessage([this](unsigned long long size) {
        return ConsumeWith(size, [this](QByteArrayView bytes) { decoder_.Append(bytes); });
    });
    // Taken also when the message broke off, so the next one starts afresh.
    QString text = decoder_.Take();
    // A text that broke off is dropped, not returned in part.
    if (received.status == ReceiveStatus::Message)
        received.text = std::move(text);
    return received;
}

// The local state spans the fragments of one message. Control frames may come between fragments
// and leave that state untouched.
WebSocketClient::ReceiveStatus
WebSocketClient::receiveMessage(const std::function<bool(unsigned long long size)>& takePayload) {
    if (ended_)
        return ReceiveStatus::Ended;
    unsigned long long have = 0; // the message's bytes so far
    bool inMessage = false;
    bool isText = false;
    for (;;) {
        unsigned char head[2];
        if (!Consume(reinterpret_cast<char*>(head), 2))
            return End();
        const bool fin = (head[0] & 0x80) != 0;
        const unsigned opcode = head[0] & 0x0F;
        unsigned long long size = head[1] & 0x7F;
        // Lengths up to 125 stand in the head itself; 126 means two more bytes follow and 127
        // means eight, highest byte first. Example: the bytes 81 7E 01 00 are a final text frame
        // with n = 2 and size = (1 << 8) | 0 = 256.
        if (size >= 126) {
            unsigned char ext[8];
            const int n = size == 126 ? 2 : 8;
            if (!Consume(reinterpret_cast<char*>(ext), static_cast<unsigned long long>(n)))
                return End();
            size = 0;
            for (int i = 0; i < n; ++i)
                size = (size << 8) | ext[i];
            // The protocol requires the top bit of the eight-byte form to be zero.
            if (size >> 63)
                return Fail(1002);
        }
        // Extensions were not negotiated, and a server never masks its frames.
        if ((head[0] & 0x70) != 0 || (head[1] & 0x80) != 0)
            return Fail(1002);

        if (opcode & 0x8) {
            // Control frames may not be fragmented or exceed 125 bytes. The check must come before
            // the read, because payload has room for just that much.
            if (!fin || size > 125)
                return Fail(1002);
            char payload[125];
            if (!Consume(payload, size))
                return End();
            const QByteArrayView body(payload, static_cast<qsizetype>(size));
            switch (opcode) {
            case ws::kPing:
                // A pong returns the ping's own bytes. It is sent from the receiving thread, which
                // may thus wait for a frame being sent by another thread.
                SendControl(ws::kPong, body);
                break;
            case ws::kPong:
                break;
            case ws::kClose:
                // Answered with the server's own status code, then the connection is over.
                CloseWithBody(body.size() >= 2 ? body.first(2) : QByteArrayView());
                return ReceiveStatus::Ended;
            default:
                return Fail(1002);
            }
            continue;
        }

        // A continuation needs a started message, and a new text or binary frame must not begin
        // inside one. Continuations inherit isText from the first frame.
        if (opcode == ws::kContinuation) {
            if (!inMessage)
                return Fail(1002);
        } else if (opcode == ws::kText || opcode == ws::kBinary) {
            if (inMessage)
                return Fail(1002);
            inMessage = true;
            isText = opcode == ws::kText;
        } else {
            return Fail(1002);
        }

        if (isText) {
            // Subtracting instead of adding have and size avoids overflow. With a limit of 100 and
            // 60 bytes held, a frame of 40 passes and one of 41 is refused, on its announced
            // length and before its payload is read.
            if (size >
                options_.maxMessageBytes - std::min<unsigned long long>(have, options_.maxMessageBytes)) {
                // 1009 is the protocol's code for a message too big. The unread payload does not
                // matter, as the connection ends here.
                Close(1009);
                return ReceiveStatus::TooLarge;
            }
            if (!takePayload(size))
                return End();
            have += size;
        } else if (!Consume(nullptr, size)) {
            return End();
        }
        // Without the final bit the loop goes on to the next fragment.
        if (fin) {
            if (isText)
                return ReceiveStatus::Message;
            // A binary message is skipped whole; its bytes never reach a text message.
            inMessage = false;
        }
    }
}

bool WebSocketClient::SendText(QByteArrayView utf8) {
    // Only spares the work of encoding; the check that decides is made in sendFrame under the
    // lock.
    if (ended_)
        return false;
    // The protocol demands a fresh, unpredictable mask for every client frame, so without random
    // bytes nothing is sent.
    const auto key = ws::RandomMaskKey();
    if (!key)
        return false;
    return sendFrame(ws::EncodeClientFrame(ws::kText, utf8, *key));
}

bool WebSocketClient::SendText(QStringView text) {
    if (ended_)
        return false;
    const auto key = ws::RandomMaskKey();
    if (!key)
        return false;
    return sendFrame(ws::EncodeClientTextFrame(text, *key));
}

bool WebSocketClient::sendFrame(const QByteArray& frame) {
    const std::lock_guard lock(writeMutex_);
    // Checked under the lock because CloseWithBody sets closeSent_ before it tries for the lock: a
    // sender that was waiting must not put a frame after the close frame.
    if (closeSent_ || ended_)
        return false;
    if (!stream_->WriteAll(frame.constData(), static_cast<std::size_t>(frame.size()),
                           DeadlineAfter(options_.sendTimeoutMs))) {
        ended_ = true;
        stream_->Shutdown();
        return false;
    }
    return true;
}

// Reports no failure to its caller; after a failed write the receive loop finds out at its next
// read from the stream.
void WebSocketClient::SendControl(unsigned char opcode, QByteArrayView payload) {
    const auto key = ws::RandomMaskKey();
    if (!key)
        return;
    const QByteArray frame = ws::EncodeClientFrame(static_cast<ws::Opcode>(opcode), payload, *key);
    const std::lock_guard lock(writeMutex_);
    if (closeSent_ || ended_)
        return;
    if (!stream_->WriteAll(frame.constData(), static_cast<std::size_t>(frame.size()),
                           DeadlineAfter(options_.sendTimeoutMs))) {
        ended_ = true;
        stream_->Shutdown();
    }
}

void WebSocketClient::Close(quint16 code) noexcept {
    // The status code goes highest byte first: 1000 is 0x03E8 and becomes 03 E8.
    const char body[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    CloseWithBody(QByteArrayView(body, 2));
}

void WebSocketClient::CloseWithBody(QByteArrayView body) noexcept {
    // The exchange lets just one caller try to send a close frame, whichever threads call; later
    // ones go straight to the shutdown.
    if (!closeSent_.exchange(true) && !ended_) {
        // A sender stuck on a full socket must not hold the close up for more than about a
        // second; the shutdown below ends its write.
        std::unique_lock lock(writeMutex_, std::try_to_lock);
        // 100 tries of 10 ms each make up the second of waiting. If the lock never comes free, the
        // close frame is left out.
        for (int i = 0; i < 100 && !lock.owns_lock(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lock.try_lock();
        }
        if (lock.owns_lock()) {
            // The function is noexcept, so an exception escaping from here would terminate the
            // program.
            try {
                if (const auto key = ws::RandomMaskKey()) {
                    const QByteArray frame = ws::EncodeClientFrame(ws::kClose, body, *key);
                    // The result is ignored, since the shutdown follows either way. The write has
                    // its own limit of one second, on top of the wait for the lock.
                    stream_->WriteAll(frame.constData(), static_cast<std::size_t>(frame.size()),
                                      DeadlineAfter(1000));
                }
            } catch (...) {
                // Out of memory for a frame of a few bytes: the shutdown still ends the connection.
            }
        }
    }
    // Set before the shutdown, so that a thread woken by it already finds the connection marked as
    // ended.
    ended_ = true;
    stream_->Shutdown();
}

} // namespace plat
