#include "platform/websocket/PortProbe.h"

#include <QtGlobal>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

namespace {

// With SO_REUSEADDR a bind fails only while another socket listens there (connections
// left in TIME_WAIT by an earlier browser do not count).
bool bindFails(int family, const sockaddr* addr, socklen_t len) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false; // no such address family here: nothing can listen on it
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const bool taken = ::bind(fd, addr, len) != 0 && errno == EADDRINUSE;
    ::close(fd);
    return taken;
}

} // namespace

bool LoopbackPortTaken(int port) {
    if (port <= 0 || port > 65535)
        return false;
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(quint16(port));
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bindFails(AF_INET, reinterpret_cast<const sockaddr*>(&v4), sizeof v4))
        return true;
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(quint16(port));
    v6.sin6_addr = in6addr_loopback;
    return bindFails(AF_INET6, reinterpret_cast<const sockaddr*>(&v6), sizeof v6);
}

} // namespace plat
