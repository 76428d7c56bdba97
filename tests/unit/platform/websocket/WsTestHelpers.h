#pragma once
#include "platform/text/Exception.h"
#include "platform/websocket/WsConnection.h"
#include "tests/support/ThreadState.h"
#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

// The message of the plat::Exception the call throws, or "(no exception)".
inline QString ThrownMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const plat::Exception& e) {
        return e.message();
    }
    return QStringLiteral("(no exception)");
}

// A text of the size whose characters vary, so that a lost or moved piece shows.
inline QByteArray PatternText(qsizetype size) {
    QByteArray text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 8191) % 26);
    return text;
}

inline QByteArray CloseBody(int code) {
    const char body[2] = {static_cast<char>((code >> 8) & 0xFF), static_cast<char>(code & 0xFF)};
    return QByteArray(body, 2);
}

// A WS_Recv on a thread of its own, for the tests that end a blocked receive.
class BlockedReceive {
  public:
    explicit BlockedReceive(plat::WsConnection& conn)
        : result_(received_.get_future()), reader_([this, &conn] {
              readerId_ = testsupport::CurrentThreadId();
              received_.set_value(plat::WS_Recv(conn));
          }) {}
    ~BlockedReceive() { Join(); }
    // True once the receive waits for the socket (bounded).
    bool Waiting() const { return testsupport::WaitUntilThreadPolls(readerId_, 10000); }
    // True when the receive returned within 10 s.
    bool Returned() const { return result_.wait_for(std::chrono::seconds(10)) == std::future_status::ready; }
    void Join() {
        if (reader_.joinable())
            reader_.join();
    }
    QString Text() { return result_.get(); }

  private:
    std::atomic<int> readerId_{0};
    std::promise<QString> received_;
    std::future<QString> result_;
    std::thread reader_;
};
