#include "platform/ui/DisplayLoss.h"

#include <QtGlobal>
#include <atomic>

namespace plat {

namespace {

std::function<void(const QString&)> g_displayLost;
QtMessageHandler g_previousHandler = nullptr;
std::atomic<bool> g_reported{false};

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Pass the message on first, so the reason stands before whatever the handler writes.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
    const QString why = DisplayLossReason(message);
    if (!why.isEmpty() && g_displayLost && !g_reported.exchange(true))
        g_displayLost(why);
}

} // namespace

QString DisplayLossReason(const QString& message) {
    // The X11 connection's own words when it breaks.
    if (message.startsWith(QLatin1String("The X11 connection broke")))
        return message;
    return {};
}

void OnDisplayLost(std::function<void(const QString& why)> handler) {
    g_displayLost = std::move(handler);
    QtMessageHandler previous = qInstallMessageHandler(messageHandler);
    if (previous != messageHandler)
        g_previousHandler = previous;
}

} // namespace plat
