// The WebSocket receive path: a loopback server answers the upgrade and then sends the input's
// bytes as they are; the client takes messages until the connection ends. Nothing it receives
// may be longer than what was sent, and the messages received as text are their bytes decoded.
#include "platform/websocket/WebSocketClient.h"
#include "platform/websocket/WsFrame.h"
#include "tests/fuzz/FuzzSupport.h"

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers one connection at a time: reads the upgrade request, answers 101 with the right
// accept value, writes the bytes it was given, ends its sending side and reads until the client
// leaves.
class ByteServer {
  public:
    ByteServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        FUZZ_CHECK(listen_ >= 0 && ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                   ::listen(listen_, 4) == 0 &&
                   ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &length) == 0);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ByteServer() {
        ::shutdown(listen_, SHUT_RDWR); // wakes the accept
        thread_.join();
        ::close(listen_);
    }

    QString Url() const { return QStringLiteral("ws://127.0.0.1:%1/fuzz").arg(port_); }
    void SetBytes(QByteArray bytes) {
        const std::lock_guard lock(mutex_);
        bytes_ = std::move(bytes);
    }

  private:
    void Serve() {
        for (;;) {
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            Answer(fd);
            ::close(fd);
        }
    }

    static bool WriteAll(int fd, const QByteArray& bytes) {
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n =
                ::send(fd, bytes.constData() + at, std::size_t(bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += n;
        }
        return true;
    }

    void Answer(int fd) {
        QByteArray request;
        char buf[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            request.append(buf, n);
        }
        const qsizetype at = request.indexOf("Sec-WebSocket-Key: ");
        FUZZ_CHECK(at >= 0);
        const qsizetype from = at + 19;
        const QByteArray key = request.mid(from, request.indexOf("\r\n", from) - from);
        QByteArray bytes;
        {
            const std::lock_guard lock(mutex_);
            bytes = bytes_;
        }
        const QByteArray head = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                                plat::ws::AcceptValueFor(key) + "\r\n\r\n";
        if (WriteAll(fd, head + bytes))
            ::shutdown(fd, SHUT_WR);
        while (::recv(fd, buf, sizeof buf, 0) > 0) {
        }
    }

    int listen_ = -1;
    quint16 port_ = 0;
    std::mutex mutex_;
    QByteArray bytes_;
    std::thread thread_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ByteServer server;
    server.SetBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    plat::WebSocketOptions options;
    options.connectTimeoutMs = 5000;
    options.handshakeTimeoutMs = 5000;
    options.sendTimeoutMs = 5000;
    auto result = plat::WebSocketClient::Connect(server.Url(), options);
    FUZZ_CHECK(result.client);
    QList<QByteArray> messages;
    plat::WebSocketClient::ReceiveStatus last;
    for (;;) {
        const plat::WebSocketClient::Received received = result.client->ReceiveText();
        last = received.status;
        if (received.status != plat::WebSocketClient::ReceiveStatus::Message)
            break;
        FUZZ_CHECK(std::size_t(received.text.size()) <= size);
        messages.append(received.text);
    }
    FUZZ_CHECK(result.client->IsEnded());
    // The same bytes received as text: each message is what QString::fromUtf8 makes of its bytes.
    auto again = plat::WebSocketClient::Connect(server.Url(), options);
    FUZZ_CHECK(again.client);
    for (const QByteArray& bytes : messages) {
        const plat::WebSocketClient::ReceivedString received = again.client->ReceiveString();
        FUZZ_CHECK(received.status == plat::WebSocketClient::ReceiveStatus::Message);
        FUZZ_CHECK(received.text == QString::fromUtf8(bytes));
    }
    FUZZ_CHECK(again.client->ReceiveString().status == last);
    return 0;
}
