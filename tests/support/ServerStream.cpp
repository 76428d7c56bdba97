/*
 * Adapts a descriptor to ServerStream by forwarding to ReadSome and WriteAllTo, whose return
 * values already follow the interface's convention.
 */
#include "tests/support/ServerStream.h"

#include "tests/support/LoopbackSocket.h"

namespace testsupport {
namespace {

class Plain : public ServerStream {
  public:
    explicit Plain(int fd) : fd_(fd) {}
    long Read(char* buf, std::size_t size, int timeoutMs) override {
        return ReadSome(fd_, buf, size, timeoutMs);
    }
    bool WriteAll(QByteArrayView data) override { return WriteAllTo(fd_, data); }

  private:
    // Borrowed: destroying the stream leaves it open.
    int fd_;
};

} // namespace

std::unique_ptr<ServerStream> PlainStream(int fd) {
    return std::make_unique<Plain>(fd);
}

} // namespace testsupport
