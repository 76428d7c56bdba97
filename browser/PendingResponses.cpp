/*
 * Matches replies to waiting requests by id in one shared map. SendAndWait adds an entry and pumps
 * events until HandleCDPResponse, called meanwhile, marks it done; the wait then removes it. The
 * abandon flag ends all waits and stays set until AllowWaits.
 */
#include "browser/PendingResponses.h"

#include "browser/Transport.h"
#include "platform/json/Json.h"
#include "platform/ui/WindowMessages.h"
#include "shell/Log.h"

#include <QElapsedTimer>
#include <map>

namespace {

struct PendingResponse {
    bool done = false;
    QString message;
};

std::map<int, PendingResponse> g_PendingResponses;
int g_activeWaits = 0;
bool g_abandoned = false;

} // namespace

int ActiveWaits() {
    return g_activeWaits;
}
NestedWait::NestedWait() {
    ++g_activeWaits;
}
NestedWait::~NestedWait() {
    --g_activeWaits;
}
void AbandonWaits() {
    g_abandoned = true;
}
bool WaitsAbandoned() {
    return g_abandoned;
}
void AllowWaits() {
    g_abandoned = false;
}

QString SendAndWait(const plat::WsConnection& connection, int id, const QString& request, int timeoutMs) {
    // Registered before sending, so a reply that comes early finds its entry.
    g_PendingResponses[id] = PendingResponse{};
    try {
        SendCDP(connection, request);
    } catch (...) {
        g_PendingResponses.erase(id);
        throw;
    }
    const NestedWait scope;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Looked up afresh on each pass, since events handled below can start nested waits that
        // change the map.
        auto it = g_PendingResponses.find(id);
        // Tested before the time-out, so a reply that came in during the last pass still counts.
        if (it != g_PendingResponses.end() && it->second.done) {
            QString reply = std::move(it->second.message);
            g_PendingResponses.erase(it);
            return reply;
        }
        if (g_abandoned || clock.elapsed() >= timeoutMs) {
            g_PendingResponses.erase(id);
            return QString::fromLatin1(kTimeoutReply);
        }
        plat::ProcessEventsAndWait(10);
    }
}

void HandleCDPResponse(const QString& message) {
    const auto v = plat::json::Parse(message);
    if (!v || !v->isObject())
        return;
    const plat::json::Value* idValue = v->find(u"id");
    if (!idValue)
        return;
    bool ok = false;
    const int id = idValue->text().toInt(&ok);
    if (!ok || id < 0)
        return;
    auto it = g_PendingResponses.find(id);
    // A reply arriving after its wait timed out ends here.
    if (it == g_PendingResponses.end())
        return;
    it->second.done = true;
    it->second.message = message;
    WriteLog(QStringLiteral("HandleCDPResponse matched id=") + QString::number(id));
}
