/*
 * Accepts connections on one thread and serves each on another, which reads a request, records it,
 * picks the reply for its target, writes it and closes the socket. Those threads and the test
 * share the records, reply tables, counters and open descriptors, all guarded by mutex_. A new
 * request, a written part of a body and an ended reply are each followed by a notify on changed_,
 * on which the WaitFor methods sleep. Stopping sets stopping_, shuts the sockets down so that
 * blocked calls return, and then joins the threads.
 */
#include "tests/support/FakeHttpServer.h"

#include <functional>

#include "tests/support/LoopbackSocket.h"
#include <cerrno>
#include <chrono>
#include <functional>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

HttpReply ContentReply(const QByteArray& contentType, const QByteArray& body, int status) {
    HttpReply r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    r.body = body;
    return r;
}
namespace {

constexpr int kRequestTimeoutMs = 10000;
constexpr qsizetype kMaxRequestHead = 64 * 1024;

// Waits until the client hangs up or the time passes; true when the client has left (or the
// server stops, which shuts the socket down).
bool ClientLeftWithin(int fd, int timeoutMs) {
    // Only a hang-up is asked for, so unread request bytes do not end the wait; poll reports
    // errors and a full hang-up unasked. A client that merely closes its sending side counts as
    // gone too.
    pollfd pfd{fd, POLLRDHUP, 0};
    return ::poll(&pfd, 1, timeoutMs) > 0;
}

QByteArray ReplyHead(const HttpReply& reply) {
    QByteArray reason = reply.reason;
    if (reason.isEmpty())
        reason = reply.status == 200 ? "OK" : "Status";
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason + "\r\n";
    for (const auto& [name, value] : reply.headers)
        bytes += name + ": " + value + "\r\n";
    // A body of 1000 bytes with bodyRepeats 3 announces 3000.
    if (!reply.closeDelimited)
        bytes +=
            "Content-Length: " + QByteArray::number(reply.body.size() * qint64(reply.bodyRepeats)) + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    return bytes;
}

// Writes the reply, telling bodySent of each part of the body written; false when the client
// left before all of it was written.
bool WriteReply(ServerStream& stream, int fd, const HttpReply& reply,
                const std::function<void(qsizetype)>& bodySent) {
    if (!reply.raw.isEmpty())
        return stream.WriteAll(reply.raw);
    if (reply.trickleMs <= 0 && reply.bodyRepeats != 1) {
        if (!stream.WriteAll(ReplyHead(reply)))
            return false;
        for (int i = 0; i < reply.bodyRepeats; ++i) {
            if (!stream.WriteAll(reply.body))
                return false;
            bodySent(reply.body.size());
        }
        return true;
    }
    if (reply.trickleMs <= 0) {
        if (!stream.WriteAll(ReplyHead(reply) + reply.body))
            return false;
        bodySent(reply.body.size());
        return true;
    }
    if (!stream.WriteAll(ReplyHead(reply)))
        return false;
    for (qsizetype i = 0; i < reply.body.size(); ++i) {
        // The poll is both the pause and the check for a departed client. It comes before each
        // byte, so 5 bytes at 100 ms take about 500 ms.
        if (ClientLeftWithin(fd, reply.trickleMs) || !stream.WriteAll(reply.body.mid(i, 1)))
            return false;
        bodySent(1);
    }
    return true;
}

} // namespace

FakeHttpServer::FakeHttpServer(StreamFactory streamFactory) : streamFactory_(std::move(streamFactory)) {
    listenFd_ = ListenOnLoopback(&port_);
    if (listenFd_ < 0)
        throw std::runtime_error("FakeHttpServer: cannot listen on 127.0.0.1");
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

FakeHttpServer::~FakeHttpServer() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex that AcceptLoop takes after every accept: a connection is either in
        // openFds_ already and shut down here, or AcceptLoop sees stopping_ and closes it.
        stopping_ = true;
        for (const int fd : openFds_)
            ::shutdown(fd, SHUT_RDWR);
    }
    changed_.notify_all();
    ::shutdown(listenFd_, SHUT_RDWR); // wakes the blocked accept
    // mutex_ must be free during the joins, because connection threads take it on their way out.
    acceptThread_.join();
    // No new connection threads start once the accept thread has ended.
    for (std::thread& t : connections_)
        t.join();
    ::close(listenFd_);
}

void FakeHttpServer::SetReply(const QByteArray& target, HttpReply reply) {
    const std::lock_guard lock(mutex_);
    replies_.insert(target, std::move(reply));
}

QString FakeHttpServer::Url(const QString& target) const {
    // target goes in last, so a percent escape in it such as %20 is not taken for a place marker.
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(streamFactory_ ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port_)
        .arg(target);
}

std::vector<HttpRequestRecord> FakeHttpServer::Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

bool FakeHttpServer::WaitForRequests(int count, int timeoutMs) {
    std::unique_lock lock(mutex_);
    // count is a total since the server started, not a number of new requests: after two requests,
    // waiting for the next one takes 3.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return static_cast<int>(requests_.size()) >= count; });
}

std::vector<bool> FakeHttpServer::RepliesSentWhole() const {
    const std::lock_guard lock(mutex_);
    return repliesSentWhole_;
}

qsizetype FakeHttpServer::BodyBytesSent() const {
    const std::lock_guard lock(mutex_);
    return bodyBytesSent_;
}

bool FakeHttpServer::WaitForBodyBytes(qsizetype count, int timeoutMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return bodyBytesSent_ >= count; });
}

bool FakeHttpServer::WaitForReplyEnds(int count, int timeoutMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return static_cast<int>(repliesSentWhole_.size()) >= count; });
}

void FakeHttpServer::QueueReply(const QByteArray& target, HttpReply reply) {
    const std::lock_guard lock(mutex_);
    queued_[target].append(std::move(reply));
}

HttpReply FakeHttpServer::ReplyFor(const QByteArray& target) {
    const std::lock_guard lock(mutex_);
    // A list emptied by takeFirst stays in the map, hence the test for empty as well as for
    // absent.
    if (auto queued = queued_.find(target); queued != queued_.end() && !queued->isEmpty())
        return queued->takeFirst();
    auto it = replies_.constFind(target);
    // With no entry for /page?x=1, the reply set for /page is used.
    if (it == replies_.constEnd())
        it = replies_.constFind(target.left(target.indexOf('?')));
    if (it != replies_.constEnd())
        return *it;
    HttpReply notFound;
    notFound.status = 404;
    notFound.reason = "Not Found";
    notFound.body = "not found";
    return notFound;
}

void FakeHttpServer::AcceptLoop() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        const std::lock_guard lock(mutex_);
        // Tested before fd, since the stop itself makes accept fail. A connection that slipped in
        // is closed here, as no one else knows of it.
        if (stopping_) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        openFds_.insert(fd);
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

void FakeHttpServer::Serve(int fd) {
    const std::unique_ptr<ServerStream> stream = streamFactory_ ? streamFactory_(fd) : PlainStream(fd);
    QByteArray data;
    qsizetype end = -1;
    bool complete = stream != nullptr;
    // The search covers all data read so far, so a blank line split over two reads is found.
    while (complete && (end = data.indexOf("\r\n\r\n")) < 0) {
        char chunk[4096];
        const long n = stream->Read(chunk, sizeof chunk, kRequestTimeoutMs);
        // The size is tested before the append, so data can reach 65536 + 4096 = 69632 bytes at
        // most.
        if (n <= 0 || data.size() > kMaxRequestHead) {
            complete = false;
            break;
        }
        data.append(chunk, n);
    }

    if (complete) {
        HttpRequestRecord record;
        record.head = data.left(end);
        const QList<QByteArray> requestLine = record.head.left(record.head.indexOf("\r\n")).split(' ');
        record.method = requestLine.value(0);
        record.target = requestLine.value(1);
        record.body = data.mid(end + 4);
        // Such a client may hold its body back until this answer, so it has to go out before the
        // body is read.
        if (HeaderValue(record.head, "Expect").value_or(QByteArray()).toLower() == "100-continue")
            stream->WriteAll("HTTP/1.1 100 Continue\r\n\r\n");
        const qsizetype length = HeaderValue(record.head, "Content-Length").value_or("0").toLongLong();
        while (record.body.size() < length) {
            char chunk[64 * 1024];
            const long n = stream->Read(chunk, sizeof chunk, kRequestTimeoutMs);
            if (n <= 0)
                break;
            record.body.append(chunk, n);
        }
        {
            // Recorded before the reply is chosen, so WaitForRequests returns even while the reply
            // is delayed or withheld.
            const std::lock_guard lock(mutex_);
            requests_.push_back(record);
        }
        changed_.notify_all();

        const HttpReply reply = ReplyFor(record.target);
        bool left = false;
        if (reply.neverAnswer) {
            // Ends with left true, so nothing is written and the reply counts as not sent whole.
            // The one-second poll bounds the time between looks at stopping_.
            while (!left) {
                left = ClientLeftWithin(fd, 1000);
                const std::lock_guard lock(mutex_);
                left = left || stopping_;
            }
        } else if (reply.delayMs > 0) {
            left = ClientLeftWithin(fd, reply.delayMs);
        }
        const auto bodySent = [this](qsizetype n) {
            {
                const std::lock_guard lock(mutex_);
                bodyBytesSent_ += n;
            }
            changed_.notify_all();
        };
        const bool whole = !left && WriteReply(*stream, fd, reply, bodySent);
        {
            const std::lock_guard lock(mutex_);
            repliesSentWhole_.push_back(whole);
        }
        changed_.notify_all();
    }

    // Erased and closed under one lock, so the destructor cannot shut down a descriptor number the
    // system has given out again.
    const std::lock_guard lock(mutex_);
    openFds_.erase(fd);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

} // namespace testsupport
