#include "platform/events/WindowMessages.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <mutex>

namespace plat {

QEvent::Type WindowMessageEvent::eventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace {
std::atomic<quint64> g_posted{0};
} // namespace

bool PostWindowMessage(QObject* target, unsigned msg, quintptr wParam, qintptr lParam, QString text) {
    if (!target)
        return false;
    QCoreApplication::postEvent(target, new WindowMessageEvent(msg, wParam, lParam, std::move(text)));
    g_posted.fetch_add(1, std::memory_order_release);
    return true;
}

quint64 PostedWindowMessages() {
    return g_posted.load(std::memory_order_acquire);
}

namespace {
std::mutex g_targetLock;
QObject* g_target = nullptr;
} // namespace

void MessageTarget::Set(QObject* receiver) {
    std::lock_guard lock(g_targetLock);
    g_target = receiver;
}

void MessageTarget::Clear(QObject* receiver) {
    std::lock_guard lock(g_targetLock);
    if (g_target == receiver)
        g_target = nullptr;
}

bool MessageTarget::Post(unsigned msg, quintptr wParam, qintptr lParam, QString text) {
    // The lock is held while posting so the receiver cannot be cleared and destroyed
    // between the check and the post; postEvent itself never blocks on the receiver.
    std::lock_guard lock(g_targetLock);
    return PostWindowMessage(g_target, msg, wParam, lParam, std::move(text));
}

bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    auto* dispatcher = QThread::currentThread()->eventDispatcher();
    for (;;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return true;
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || !dispatcher)
            return false;
        // A single-shot timer bounds the sleep at the deadline; any event wakes it sooner.
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(int(left));
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

void ProcessMessages() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace plat
