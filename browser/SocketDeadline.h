#pragma once
// Ends a connection that a blocking read waits on for longer than allowed: after the
// time limit the socket is shut down, so the read returns at once. Cancelled (and its
// thread joined) when it goes out of scope.
#include "platform/websocket/WsConnection.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class SocketDeadline {
  public:
    SocketDeadline(const plat::WsConnection& connection, int limitMs);
    ~SocketDeadline();
    SocketDeadline(const SocketDeadline&) = delete;
    SocketDeadline& operator=(const SocketDeadline&) = delete;

    bool expired() const { return expired_.load(); }
    // Cancels the deadline and waits for its thread; true when it had expired.
    bool Finish();

  private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool cancelled_ = false;
    std::atomic<bool> expired_{false};
    std::thread thread_;
};
