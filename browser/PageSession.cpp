#include "browser/PageSession.h"

#include "browser/DevToolsConnection.h"
#include "core/JsonText.h"
#include "core/Log.h"

PageSession::PageSession(DevToolsConnection& connection, BrowserProcess& browser, TokenList& tokens,
                         NetworkMonitor& network, BrowserEvents& events, const PageSettings& settings)
    : FLoadEndJS(settings.loadEndJS), cdp_(connection), browser_(browser), tokens_(tokens), network_(network),
      events_(events) {
    origins.SetConfiguredBridgeOrigins(settings.bridgeOrigins);
}

void PageSession::SendSessionCommand(const QString& method, const QString& params) {
    cdp_.SendCDP(SessionRequest(cdp_.NextMsgId1000(), method, params));
}

QString PageSession::SessionRequest(const QString& method, const QString& params) {
    return SessionRequest(cdp_.NextCDPId(), method, params);
}

QString PageSession::SessionRequest(int id, const QString& method, const QString& params) const {
    return QStringLiteral("{\"id\":%1,\"sessionId\":\"%2\",\"method\":\"%3\",\"params\":%4}")
        .arg(id)
        .arg(StrGSession1, method, params);
}

void PageSession::NavigateTo(const QString& url) {
    origins.ExpectOperatorNavigation();
    cdp_.SendCDP(SessionRequest(QStringLiteral("Page.navigate"),
                                QStringLiteral("{\"url\":") + JsonQuote(url) + QStringLiteral("}")));
}

void PageSession::InstallBridgeForContext(const QString& sessionId, int contextId) {
    WriteLog(QStringLiteral("InstallBridgeForContext"));
    if (contextId == 0)
        return;
    if (BridgeContexts.value(contextId, false)) {
        WriteLog(QStringLiteral("InstallBridgeForContext:installed"));
        return;
    }
    BridgeContexts.insert(contextId, false);
    const QString request = QStringLiteral("{\"id\":") + QString::number(cdp_.NextMsgId1000()) +
                            QStringLiteral(",\"sessionId\":\"") + sessionId +
                            QStringLiteral("\",\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":") +
                            JsonQuote(BridgeScriptText()) + QStringLiteral(",\"contextId\":") +
                            QString::number(contextId) + QStringLiteral("}}");
    WriteLog(QStringLiteral("InstallBridgeForContext send: ") + request);
    cdp_.SendCDP(request);
    BridgeContexts.insert(contextId, true);
}
