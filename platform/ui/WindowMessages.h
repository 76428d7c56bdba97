#pragma once
// Posted window messages: a numbered message with two parameters and an optional text
// that the receiver owns, delivered as a Qt event on the receiver's thread.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QString>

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

// One program-wide receiver for messages posted from any thread. Posting while no
// receiver is set drops the message (its text is released with it).
class MessageTarget {
  public:
    static void Set(QObject* receiver);
    static void Clear(QObject* receiver); // only when it is the current receiver
    static bool Post(unsigned msg, quintptr wParam = 0, qintptr lParam = 0, QString text = {});
};

// Handles waiting events, then sleeps until the next event arrives or maxMs passes,
// whichever comes first. For waiting loops that must keep the window responsive.
void ProcessEventsAndWait(int maxMs);
// Handles the events that are waiting and returns.
void ProcessMessages();

} // namespace plat
