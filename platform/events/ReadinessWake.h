#pragma once
// The main thread woken together with the thread that reads a descriptor and posts what it
// reads as window messages. Without it the main thread sleeps until the post wakes it, a second
// wake-up after the reader's own (each tens of microseconds on a virtual machine); with it both
// wake when the data arrives, and the main thread waits the few microseconds the reader needs
// to post. A wait that sees no post within kSpinLimitUs stops watching the descriptor until the
// next post, so a long read never keeps the main thread busy.
#include <QObject>
#include <QSocketNotifier>

namespace plat {

class ReadinessWake : public QObject {
  public:
    static constexpr int kSpinLimitUs = 200;

    // Watches fd from the calling thread's event loop; fd must stay open while this lives.
    explicit ReadinessWake(int fd);

    // Whether the early wake-up pays here: another processor must be free to run the reader
    // while this thread waits for its post.
    static bool Worthwhile();

  private:
    void aboutToBlock();
    void ready();

    QSocketNotifier notifier_;
    quint64 postedBeforeSleep_ = 0; // window messages posted when the thread last went to sleep
    quint64 postedAtGiveUp_ = 0;    // ... when a wait saw no post: watching resumes after the next
};

} // namespace plat
