// The answer and the log lines of a call from a document the operator does not trust.
#include "bridge/BridgeRequest.h"
#include "bridge/PageBridge.h"
#include "core/JsonText.h"
#include "core/Log.h"

#include <QTimer>

namespace {

QString UnloggedLine(const QString& origin, int count) {
    return QStringLiteral("OnBindingCalled refused: calls not logged = [") + QString::number(count) +
           QStringLiteral("] origin = [") + origin + QLatin1Char(']');
}

} // namespace

// Answered, never carried out nor parsed, and logged without its payload, which may hold
// secrets; past an origin's first few, at most one line a second, the rest counted.
void PageBridge::refuse(const QString& sessionId, const QString& payload, const QString& origin,
                        int contextId) {
    const BridgeRequestHead head = PeekBridgeRequestHead(payload);
    const RefusalRate::Verdict verdict = refusals_.Note(origin, clock_.elapsed());
    if (verdict.unlogged > 0)
        WriteLog(UnloggedLine(origin, verdict.unlogged));
    if (verdict.write)
        WriteLog(QStringLiteral("OnBindingCalled refused: method = [") + head.method +
                 QStringLiteral("] origin = [") + origin + QLatin1Char(']'));
    else
        scheduleUnloggedReport();
    if (head.ok)
        SendBridgeAnswer(sessionId, head.id, false, JsonQuote(QStringLiteral("origin not allowed")),
                         contextId);
}

void PageBridge::scheduleUnloggedReport() {
    if (reportArmed_)
        return;
    const qint64 wait = refusals_.MsUntilDue(clock_.elapsed());
    if (wait < 0)
        return;
    reportArmed_ = true;
    QTimer::singleShot(std::chrono::milliseconds(wait), Qt::PreciseTimer, &timers_, [this] {
        reportArmed_ = false;
        for (const auto& [origin, count] : refusals_.Due(clock_.elapsed()))
            WriteLog(UnloggedLine(origin, count));
        scheduleUnloggedReport();
    });
}
