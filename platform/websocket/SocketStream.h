#pragma once
// A connected TCP byte stream, plain or TLS, for one receiving and one sending thread at a time.
// The socket is non-blocking underneath and every wait is a poll(), so Shutdown() from any thread
// wakes a blocked Read or Write; the descriptor itself is closed only by the destructor.
#include <QString>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct ssl_ctx_st;
struct ssl_st;

namespace plat {

using Deadline = std::optional<std::chrono::steady_clock::time_point>; // nullopt: no limit

Deadline DeadlineAfter(int milliseconds); // nullopt when milliseconds <= 0

// A TLS client context with peer verification against the system's CA store (TLS 1.2 or newer).
class TlsContext {
  public:
    static std::shared_ptr<TlsContext> Create(QString* error);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;
    ssl_ctx_st* get() const { return ctx_; }

  private:
    explicit TlsContext(ssl_ctx_st* ctx) : ctx_(ctx) {}
    ssl_ctx_st* ctx_;
};

class SocketStream {
  public:
    enum class Io { Ok, End, Timeout };

    // Resolves the host and connects to the first address that answers before the deadline.
    static std::unique_ptr<SocketStream> Connect(const std::string& host, quint16 port, Deadline deadline,
                                                 QString* error);
    ~SocketStream();
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    // TLS handshake with certificate and host-name (or IP address) verification.
    bool StartTls(std::shared_ptr<TlsContext> context, const std::string& host, Deadline deadline,
                  QString* error);

    // Reads at least one byte into buf (up to size); End on end of stream, failure or shutdown.
    Io Read(char* buf, std::size_t size, std::size_t* got, Deadline deadline);
    // Writes every byte; false on failure, shutdown or time-out (the stream is then unusable).
    bool WriteAll(const char* data, std::size_t size, Deadline deadline);
    // Ends both directions; any thread, any number of times.
    void Shutdown() noexcept;
    // The socket's descriptor, for watching its readiness; open while the stream lives.
    int Fd() const noexcept { return fd_; }

  private:
    explicit SocketStream(int fd) : fd_(fd) {}

    const int fd_;
    std::shared_ptr<TlsContext> context_;
    ssl_st* ssl_ = nullptr;
    std::mutex sslMutex_; // an SSL object is never used by two threads at once
};

} // namespace plat
