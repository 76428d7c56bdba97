/*
 * Opens a TCP connection, optionally wraps it in TLS, and moves bytes over it with deadlines.
 * Connect yields a stream on a non-blocking descriptor; StartTls, when wanted, comes next and
 * before the first Read or WriteAll, because a set ssl_ sends those two through OpenSSL instead of
 * recv and send. The handshake, Read and WriteAll try first and, when the call would block, wait
 * in WaitFd and try again. A reader and a writer share the SSL object under sslMutex_, which is
 * not held while waiting. OpenSSL reaches the socket through the small BIO defined here.
 */
#include "platform/websocket/SocketStream.h"

#include "platform/text/Text.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// Empties the calling thread's OpenSSL error queue, oldest entry first, joining the entries with
// "; ". The queue is per thread, so this must run on the thread where the call failed.
QString OpenSslErrors() {
    QString text;
    while (const unsigned long code = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(code, buf, sizeof buf);
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QString::fromLatin1(buf);
    }
    return text;
}

// Closes the descriptor unless released.
struct FdGuard {
    int fd;
    ~FdGuard() {
        if (fd >= 0)
            ::close(fd);
    }
    // Leaves -1 behind, so the destructor closes nothing once the descriptor has a new owner.
    int release() { return std::exchange(fd, -1); }
};

struct AddrInfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// A socket BIO that writes with MSG_NOSIGNAL, so a peer that has gone away raises no SIGPIPE.
int FdOf(BIO* bio) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

// Errors after which the same call may be repeated; the others end the operation.
bool Retryable(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// The retry flag is what makes SSL_get_error report a wait (SSL_ERROR_WANT_WRITE) instead of a
// failure. A flag left from an earlier call would mislead it, hence the clearing first.
int BioWrite(BIO* bio, const char* data, int len) {
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::send(FdOf(bio), data, static_cast<std::size_t>(len), MSG_NOSIGNAL);
    if (n < 0 && Retryable(errno))
        BIO_set_retry_write(bio);
    return static_cast<int>(n);
}

int BioRead(BIO* bio, char* out, int len) {
    BIO_clear_retry_flags(bio);
    const ssize_t n = ::recv(FdOf(bio), out, static_cast<std::size_t>(len), 0);
    if (n < 0 && Retryable(errno))
        BIO_set_retry_read(bio);
    // A recv of 0 is the peer's end of stream, not an error; the flag keeps that for BIO_CTRL_EOF
    // below.
    if (n == 0)
        BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    return static_cast<int>(n);
}

long BioCtrl(BIO* bio, int cmd, long, void*) {
    switch (cmd) {
    // Nothing is buffered here, so a flush has nothing to do, but it must report success: OpenSSL
    // flushes during the handshake and takes 0 as a failure.
    case BIO_CTRL_FLUSH:
        return 1;
    case BIO_CTRL_EOF:
        return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) ? 1 : 0;
    default:
        return 0;
    }
}

struct BioMethodFree {
    void operator()(BIO_METHOD* method) const { BIO_meth_free(method); }
};

const BIO_METHOD* SocketBioMethod() {
    // Built once, on first use, and shared by all streams; initialisation of a local static is
    // thread-safe. It stays null when OpenSSL cannot allocate it, which StartTls checks.
    static const std::unique_ptr<BIO_METHOD, BioMethodFree> method = [] {
        std::unique_ptr<BIO_METHOD, BioMethodFree> m(
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "socket without SIGPIPE"));
        if (m) {
            BIO_meth_set_write(m.get(), BioWrite);
            BIO_meth_set_read(m.get(), BioRead);
            BIO_meth_set_ctrl(m.get(), BioCtrl);
        }
        return m;
    }();
    return method.get();
}

bool IsIpAddress(const std::string& host) {
    unsigned char buf[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

enum class Wait { Ready, Timeout, Failed };

// Waits for the events until the deadline; readiness, hang-up and error all count as ready.
Wait WaitFd(int fd, short events, Deadline deadline) {
    for (;;) {
        int timeout = -1;
        if (deadline) {
            // Rounded up, so that 0.3 ms left waits 1 ms; rounding down would give 0 and report
            // the time-out early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0)
                return Wait::Timeout;
            // Capped to fit poll's int. When a capped wait runs out, poll returns 0 and the loop
            // computes the remaining time again; an interrupted poll takes the same path, so
            // signals do not lengthen the wait.
            timeout = static_cast<int>(std::min<long long>(left, 1 << 30));
        }
        pollfd pfd{fd, events, 0};
        const int rc = ::poll(&pfd, 1, timeout);
        if (rc > 0)
            return Wait::Ready;
        if (rc < 0 && errno != EINTR)
            return Wait::Failed;
    }
}

} // namespace

Deadline DeadlineAfter(int milliseconds) {
    if (milliseconds <= 0)
        return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

std::shared_ptr<TlsContext> TlsContext::Create(QString* error) {
    // Drops errors left by earlier calls on this thread, so the message built on failure holds
    // only this one's.
    ERR_clear_error();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) {
        *error = QStringLiteral("TLS context: ") + OpenSslErrors();
        return nullptr;
    }
    // Owned from here on, so the early return below frees ctx too. The constructor is private,
    // which rules out make_shared.
    std::shared_ptr<TlsContext> context(new TlsContext(ctx));
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    // Renegotiation could make a write read records that a polling reader then waits for.
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
    // With partial writes SSL_write_ex may report success for only part of the data, which is why
    // WriteAll advances by the count it gets.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_set_default_verify_paths(ctx) != 1) {
        *error = QStringLiteral("TLS CA store: ") + OpenSslErrors();
        return nullptr;
    }
    return context;
}

TlsContext::~TlsContext() {
    SSL_CTX_free(ctx_);
}

std::unique_ptr<SocketStream> SocketStream::Connect(const std::string& host, quint16 port, Deadline deadline,
                                                    QString* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) {
        *error = QStringLiteral("cannot resolve %1: %2")
                     .arg(QString::fromStdString(host), QString::fromLocal8Bit(gai_strerror(rc)));
        return nullptr;
    }
    const std::unique_ptr<addrinfo, AddrInfoFree> list(found);

    *error = QStringLiteral("no address for %1").arg(QString::fromStdString(host));
    // Addresses are tried in the resolver's order, and each failure overwrites the message, so the
    // caller sees the last one. The deadline is shared by all of them, not renewed per address;
    // the name lookup above does not observe it.
    for (const addrinfo* ai = list.get(); ai; ai = ai->ai_next) {
        FdGuard fd{::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol)};
        if (fd.fd < 0) {
            *error = QStringLiteral("socket: ") + ErrnoText(errno);
            continue;
        }
        if (::connect(fd.fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                *error = QStringLiteral("connect: ") + ErrnoText(errno);
                continue;
            }
            const Wait wait = WaitFd(fd.fd, POLLOUT, deadline);
            // No time is left for the remaining addresses either, so this returns instead of
            // trying the next.
            if (wait == Wait::Timeout) {
                *error = QStringLiteral("connect: timed out");
                return nullptr;
            }
            // A failed connect also makes the socket ready, so readiness alone proves nothing;
            // SO_ERROR holds the actual outcome, 0 meaning connected.
            int soError = 0;
            socklen_t len = sizeof soError;
            if (wait == Wait::Failed || getsockopt(fd.fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) {
                *error = QStringLiteral("connect: ") + ErrnoText(errno);
                continue;
            }
            if (soError != 0) {
                *error = QStringLiteral("connect: ") + ErrnoText(soError);
                continue;
            }
        }
        const int one = 1;
        // Small writes go out at once instead of being held back to be merged with later ones.
        setsockopt(fd.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Removes the "no address" text and any failure of an earlier address.
        error->clear();
        return std::unique_ptr<SocketStream>(new SocketStream(fd.release()));
    }
    return nullptr;
}

SocketStream::~SocketStream() {
    // The session goes before the descriptor its BIO uses. The BIO does not own that descriptor,
    // so it is closed here exactly once, with or without TLS.
    if (ssl_)
        SSL_free(ssl_);
    ::close(fd_);
}

bool SocketStream::StartTls(std::shared_ptr<TlsContext> context, const std::string& host, Deadline deadline,
                            QString* error) {
    ERR_clear_error();
    context_ = std::move(context);
    ssl_ = SSL_new(context_->get());
    BIO* bio = SocketBioMethod() ? BIO_new(SocketBioMethod()) : nullptr;
    if (!ssl_ || !bio) {
        BIO_free(bio);
        *error = QStringLiteral("TLS session: ") + OpenSslErrors();
        return false;
    }
    // The descriptor's number itself is stored as the pointer value, which FdOf turns back;
    // nothing is allocated.
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd_)));
    BIO_set_init(bio, 1);
    // The session takes over the BIO; given the same one for both directions, it consumes a single
    // reference, so no separate free follows.
    SSL_set_bio(ssl_, bio, bio);

    // An address is compared with the certificate's IP entries and sent without a server name, as
    // SNI carries host names only.
    if (IsIpAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl_, host.c_str());
        SSL_set_hostflags(ssl_, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(ssl_, host.c_str());
    }

    for (;;) {
        ERR_clear_error();
        const int rc = SSL_connect(ssl_);
        if (rc == 1)
            return true;
        const int err = SSL_get_error(ssl_, rc);
        short events = 0;
        if (err == SSL_ERROR_WANT_READ)
            events = POLLIN;
        else if (err == SSL_ERROR_WANT_WRITE)
            events = POLLOUT;
        // Neither direction is wanted, so the handshake has failed for good. A certificate's
        // verification error is reported in preference to the error queue, since it names the
        // reason more precisely.
        if (events == 0) {
            const long verify = SSL_get_verify_result(ssl_);
            *error = QStringLiteral("TLS handshake: ");
            if (verify != X509_V_OK)
                *error += QString::fromLatin1(X509_verify_cert_error_string(verify));
            else
                *error += OpenSslErrors();
            return false;
        }
        const Wait wait = WaitFd(fd_, events, deadline);
        if (wait != Wait::Ready) {
            *error = wait == Wait::Timeout ? QStringLiteral("TLS handshake: timed out")
                                           : QStringLiteral("TLS handshake: ") + ErrnoText(errno);
            return false;
        }
    }
}

SocketStream::Io SocketStream::Read(char* buf, std::size_t size, std::size_t* got, Deadline deadline) {
    for (;;) {
        // Reading comes before waiting because OpenSSL may already hold decrypted bytes that poll
        // cannot see. It also means that data at hand is returned even when the deadline has
        // passed.
        short events = POLLIN;
        if (ssl_) {
            int rc = 0;
            int err = SSL_ERROR_NONE;
            std::size_t n = 0;
            {
                // SSL_get_error stays under the lock with its read, since it examines the
                // session's state, which a writing thread could change in between. The lock ends
                // before WaitFd, so an idle reader does not block the writer.
                const std::lock_guard lock(sslMutex_);
                ERR_clear_error();
                rc = SSL_read_ex(ssl_, buf, size, &n);
                if (rc != 1)
                    err = SSL_get_error(ssl_, rc);
            }
            if (rc == 1) {
                *got = n;
                return Io::Ok;
            }
            if (err == SSL_ERROR_WANT_WRITE)
                events = POLLOUT;
            else if (err != SSL_ERROR_WANT_READ)
                return Io::End;
        } else {
            const ssize_t n = ::recv(fd_, buf, size, 0);
            if (n > 0) {
                *got = static_cast<std::size_t>(n);
                return Io::Ok;
            }
            // At 0 the peer has closed or Shutdown was called, and errno is not meaningful, so it
            // is tested only for a negative result.
            if (n == 0 || !Retryable(errno))
                return Io::End;
        }
        switch (WaitFd(fd_, events, deadline)) {
        case Wait::Ready:
            break;
        case Wait::Timeout:
            return Io::Timeout;
        case Wait::Failed:
            return Io::End;
        }
    }
}

// The deadline covers the whole buffer. On false, the first done bytes have already been handed
// over, and the caller is not told how many. A size of 0 returns true without touching the socket.
bool SocketStream::WriteAll(const char* data, std::size_t size, Deadline deadline) {
    std::size_t done = 0;
    while (done < size) {
        short events = POLLOUT;
        if (ssl_) {
            int rc = 0;
            int err = SSL_ERROR_NONE;
            std::size_t n = 0;
            {
                const std::lock_guard lock(sslMutex_);
                ERR_clear_error();
                rc = SSL_write_ex(ssl_, data + done, size - done, &n);
                if (rc != 1)
                    err = SSL_get_error(ssl_, rc);
            }
            if (rc == 1) {
                done += n;
                continue;
            }
            // When the write has to wait, done stays as it was, so the next round repeats the call
            // with the same data and length, as OpenSSL requires of a retry.
            if (err == SSL_ERROR_WANT_READ)
                events = POLLIN;
            else if (err != SSL_ERROR_WANT_WRITE)
                return false;
        } else {
            const ssize_t n = ::send(fd_, data + done, size - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0 || !Retryable(errno))
                return false;
        }
        if (WaitFd(fd_, events, deadline) != Wait::Ready)
            return false;
    }
    return true;
}

void SocketStream::Shutdown() noexcept {
    ::shutdown(fd_, SHUT_RDWR);
}

} // namespace plat
