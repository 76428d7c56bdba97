#pragma once
// The byte stream of one connection accepted by a loopback test server: plain by default, or
// wrapped by a factory (TLS, tests/support/TestCertificates.h). The server owns and closes the
// descriptor.
#include <QByteArrayView>
#include <cstddef>
#include <functional>
#include <memory>

namespace testsupport {

class ServerStream {
  public:
    virtual ~ServerStream() = default;
    // >0 bytes read, 0 end of stream or failure, -1 nothing before the time-out.
    virtual long Read(char* buf, std::size_t size, int timeoutMs) = 0;
    virtual bool WriteAll(QByteArrayView data) = 0;
};

// Makes the stream of an accepted descriptor; nullptr drops the connection (a failed handshake).
using StreamFactory = std::function<std::unique_ptr<ServerStream>(int fd)>;

// The descriptor's bytes as they are.
std::unique_ptr<ServerStream> PlainStream(int fd);

} // namespace testsupport
