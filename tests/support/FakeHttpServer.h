#pragma once
// A loopback HTTP/1.1 server for tests: answers scripted replies per request path on 127.0.0.1
// with a free port, one connection per request ("Connection: close"), each on its own thread.
// Unknown paths get 404. It records every request (method, target, head, body). Given a stream
// factory (TestCertificates::StreamFactory()) it speaks HTTPS. The destructor wakes every
// waiting connection and joins all threads.
#include "tests/support/ServerStream.h"
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace testsupport {

struct HttpReply {
    int status = 200;
    QByteArray reason;                            // empty: "OK" for 200, else "Status"
    QList<QPair<QByteArray, QByteArray>> headers; // besides Content-Length and Connection
    QByteArray body;
    int delayMs = 0;             // waits this long before answering (ends early if the client leaves)
    bool neverAnswer = false;    // keeps the connection open without a byte until the client leaves
    QByteArray raw;              // when not empty: sent exactly as it is, in place of all the above
    int trickleMs = 0;           // above 0: the head at once, then one body byte every trickleMs
    bool closeDelimited = false; // no Content-Length: the body ends with the connection
    int bodyRepeats = 1;         // the body is sent this many times over, never held whole
};

// A 200 reply of that content type.
HttpReply ContentReply(const QByteArray& contentType, const QByteArray& body, int status = 200);
// A 200 HTML page in UTF-8.
inline HttpReply HtmlPage(const QByteArray& body) {
    return ContentReply("text/html; charset=utf-8", body);
}

struct HttpRequestRecord {
    QByteArray method;
    QByteArray target; // as in the request line, query included
    QByteArray head;   // request line and headers, without the blank line
    QByteArray body;   // by Content-Length
};

class FakeHttpServer {
  public:
    // Plain HTTP without a factory; with one, every connection goes through its stream.
    explicit FakeHttpServer(StreamFactory streamFactory = StreamFactory());
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // The reply for a request target (matched exactly, then without its query).
    void SetReply(const QByteArray& target, HttpReply reply);
    // A reply for the next request of that exact target only; queued replies go out in order,
    // before the one of SetReply.
    void QueueReply(const QByteArray& target, HttpReply reply);

    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>" (https with a stream factory) followed by the target.
    QString Url(const QString& target) const;

    std::vector<HttpRequestRecord> Requests() const;
    // Waits until that many requests have been read.
    bool WaitForRequests(int count, int timeoutMs = 10000);
    // Per reply that has ended, in the order they ended: true when every byte of it was written,
    // false when the client left (or the server stopped) first.
    std::vector<bool> RepliesSentWhole() const;
    // Waits until that many replies have ended.
    bool WaitForReplyEnds(int count, int timeoutMs = 10000);
    // The bytes of reply bodies written so far (a raw reply's are not counted), and a wait until
    // that many have been written: a trickling reply is under way once its first have.
    qsizetype BodyBytesSent() const;
    bool WaitForBodyBytes(qsizetype count, int timeoutMs = 10000);

  private:
    void AcceptLoop();
    void Serve(int fd);
    HttpReply ReplyFor(const QByteArray& target);

    StreamFactory streamFactory_;
    int listenFd_ = -1;
    quint16 port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    QMap<QByteArray, HttpReply> replies_;
    QMap<QByteArray, QList<HttpReply>> queued_;
    std::vector<HttpRequestRecord> requests_;
    std::vector<bool> repliesSentWhole_;
    qsizetype bodyBytesSent_ = 0;
    std::set<int> openFds_;                // connections being served; closed under mutex_
    std::vector<std::thread> connections_; // joined by the destructor
    std::thread acceptThread_;
};

} // namespace testsupport
