#pragma once
// Posted window messages: a numbered message with two parameters and an optional text
// that the receiver owns, delivered as a Qt event on the receiver's thread.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>
#include <functional>

namespace plat {

class WindowMessageEvent : public QEvent {
  public:
    static QEvent::Type eventType();

    WindowMessageEvent(unsigned msg, quintptr wParam, qintptr lParam, QString text)
        : QEvent(eventType()), msg(msg), wParam(wParam), lParam(lParam), text(std::move(text)) {}

    unsigned msg;
    quintptr wParam;
    qintptr lParam;
    QString text;
};

// Thread-safe. False when there is no target.
bool PostWindowMessage(QObject* target, unsigned msg, quintptr wParam = 0, qintptr lParam = 0,
                       QString text = {});
// How many window messages have been posted so far, from every thread.
quint64 PostedWindowMessages();

// One program-wide receiver for messages posted from any thread. Posting while no
// receiver is set drops the message (its text is released with it).
class MessageTarget {
  public:
    static void Set(QObject* receiver);
    static void Clear(QObject* receiver); // only when it is the current receiver
    static bool Post(unsigned msg, quintptr wParam = 0, qintptr lParam = 0, QString text = {});
};

// Handles events until done() holds or timeoutMs passes: done() is asked after every batch
// of events handled, and the thread sleeps only while no event waits, woken the moment one
// arrives. True when done() held. For waiting loops that must keep the window responsive.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs);
// Handles the events that are waiting and returns.
void ProcessMessages();

} // namespace plat
