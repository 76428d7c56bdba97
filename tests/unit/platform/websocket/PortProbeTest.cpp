#include "platform/websocket/PortProbe.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listening socket on a free port of the address; the port, or 0 when the family is missing.
int Listen(int family, int* fd) {
    *fd = ::socket(family, SOCK_STREAM, 0);
    if (*fd < 0)
        return 0;
    sockaddr_storage ss{};
    socklen_t len;
    if (family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        len = sizeof *a;
    }
    if (::bind(*fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(*fd, 1) != 0)
        return 0;
    ::getsockname(*fd, reinterpret_cast<sockaddr*>(&ss), &len);
    return family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port)
                             : ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
}

} // namespace

TEST(PortProbe, APortListenedOnAtEitherLoopbackAddressIsTaken) {
    for (int family : {AF_INET, AF_INET6}) {
        int fd = -1;
        const int port = Listen(family, &fd);
        if (port == 0) {
            if (fd >= 0)
                ::close(fd);
            continue; // this machine has no such loopback address
        }
        // (Whether the port is free again once closed is not asked: on a shared machine another
        // process may take it at once.)
        EXPECT_TRUE(plat::LoopbackPortTaken(port)) << family;
        ::close(fd);
    }
    EXPECT_FALSE(plat::LoopbackPortTaken(0));
}
