#include "platform/events/ReadinessWake.h"

#include "platform/events/WindowMessages.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <chrono>
#include <sched.h>
#include <thread>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace plat {

namespace {

void pauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

ReadinessWake::ReadinessWake(int fd) : notifier_(fd, QSocketNotifier::Read) {
    postedBeforeSleep_ = PostedWindowMessages();
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { ready(); });
    if (auto* dispatcher = QThread::currentThread()->eventDispatcher())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { aboutToBlock(); });
}

bool ReadinessWake::Worthwhile() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) >= 2;
}

void ReadinessWake::aboutToBlock() {
    postedBeforeSleep_ = PostedWindowMessages();
    if (!notifier_.isEnabled() && postedBeforeSleep_ != postedAtGiveUp_)
        notifier_.setEnabled(true);
}

void ReadinessWake::ready() {
    // A message posted since the thread went to sleep is handled in this same round.
    if (PostedWindowMessages() != postedBeforeSleep_)
        return;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinLimitUs);
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (PostedWindowMessages() != postedBeforeSleep_)
                return;
            pauseBriefly();
        }
        if (std::chrono::steady_clock::now() >= limit)
            break;
    }
    // The reader is still reading (a large message) or read nothing to post: the descriptor
    // stays readable meanwhile, so it is not watched again before the next post.
    postedAtGiveUp_ = postedBeforeSleep_;
    notifier_.setEnabled(false);
}

} // namespace plat
