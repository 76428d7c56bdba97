/*
 * Opens IPv4 loopback listeners, moves bytes over sockets and picks headers out of an HTTP head.
 * ReadSome goes through WaitReadable first, so its time-out bounds the wait for the first byte,
 * while WriteAllTo sets no time-out of its own. HeaderValue is the first match of HeaderValues.
 * Descriptors returned to the caller are the caller's to close.
 */
#include "tests/support/LoopbackSocket.h"

#include <QList>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

int ListenOnLoopback(quint16* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose, so the real number is known only after bind, through
    // getsockname.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

// Binds a free port and closes it again, so another process may take it later; 0 when no listener
// could be opened.
quint16 UnusedLoopbackPort() {
    quint16 port = 0;
    const int fd = ListenOnLoopback(&port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

bool WaitReadable(int fd, int timeoutMs) {
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        const int rc = ::poll(&pfd, 1, timeoutMs);
        if (rc > 0)
            return true;
        if (rc == 0)
            return false;
        if (errno != EINTR)
            return true; // let the read report the failure
    }
}

long ReadSome(int fd, char* buf, std::size_t size, int timeoutMs) {
    if (!WaitReadable(fd, timeoutMs))
        return -1;
    for (;;) {
        const ssize_t n = ::recv(fd, buf, size, 0);
        if (n >= 0)
            return static_cast<long>(n);
        // A failed recv counts as end of stream, which keeps -1 for the time-out alone.
        if (errno != EINTR)
            return 0;
    }
}

bool WriteAllTo(int fd, QByteArrayView data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::send(fd, data.data() + done, static_cast<std::size_t>(data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // send may take only part of the data; the next round goes on from there.
        done += n;
    }
    return true;
}

QList<QByteArray> HeaderValues(const QByteArray& head, const QByteArray& name) {
    const QByteArray wanted = name.toLower();
    const QList<QByteArray> lines = head.split('\n');
    QList<QByteArray> values;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0 && lines[i].left(colon).trimmed().toLower() == wanted)
            values.append(lines[i].mid(colon + 1).trimmed());
    }
    return values;
}

std::optional<QByteArray> HeaderValue(const QByteArray& head, const QByteArray& name) {
    const QList<QByteArray> values = HeaderValues(head, name);
    if (values.isEmpty())
        return std::nullopt;
    return values.first();
}

} // namespace testsupport
