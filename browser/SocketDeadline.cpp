/*
 * Runs a timer thread that shuts the socket down unless Finish cancels it first. Finish may be
 * called again, as the destructor does, since the join happens once.
 */
#include "browser/SocketDeadline.h"

SocketDeadline::SocketDeadline(const plat::WsConnection& connection, int limitMs) {
    thread_ = std::thread([this, connection, limitMs] {
        std::unique_lock guard(lock_);
        // False only when the limit passes uncancelled; the predicate absorbs spurious wake-ups.
        if (!wake_.wait_for(guard, std::chrono::milliseconds(limitMs), [this] { return cancelled_; })) {
            expired_ = true;
            plat::ShutdownWebSocket(connection);
        }
    });
}

bool SocketDeadline::Finish() {
    {
        std::lock_guard guard(lock_);
        cancelled_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    return expired_.load();
}

SocketDeadline::~SocketDeadline() {
    Finish();
}
