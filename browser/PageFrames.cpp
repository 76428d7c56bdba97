#include "browser/PageFrames.h"

#include "browser/BridgeScript.h"
#include "browser/DevToolsConnection.h"
#include "core/JsonText.h"
#include "core/Log.h"
#include "platform/json/Json.h"

using plat::json::Value;

PageFrames::PageFrames(DevToolsConnection& connection, const QString& bridgeOrigins) : cdp_(connection) {
    origins_.SetConfiguredBridgeOrigins(bridgeOrigins);
}

void PageFrames::OnFrameNavigated(const Value* params) {
    const Value* frame = JsonMemberObject(params, u"frame");
    if (!frame)
        return;
    const QString frameId = JsonMemberText(frame, u"id");
    const QString parentId = JsonMemberText(frame, u"parentId");
    WriteLog(QStringLiteral("Page.frameNavigated: frameId=") + frameId + QStringLiteral(" parentId=") +
             parentId + QStringLiteral(" url=") + JsonMemberText(frame, u"url"));
    if (parentId.isEmpty()) {
        origins_.OnMainFrameCommitted(JsonMemberText(frame, u"url"));
        mainFrameId_ = frameId;
        mainContextId_ = 0;
        execContextId_ = 0;
        WriteLog(QStringLiteral("MainFrame updated: ") + mainFrameId_);
    }
}

void PageFrames::OnExecutionContextCreated(const Value* params, const QString& sessionId) {
    const Value* context = JsonMemberObject(params, u"context");
    if (!context)
        return;
    const int id = JsonMemberNumberInt(context, u"id");
    origins_.NoteContextOrigin(id, JsonMemberText(context, u"origin"));
    bool isDefault = false;
    QString frameId;
    if (const Value* aux = JsonMemberObject(context, u"auxData")) {
        const QString d = JsonMemberText(aux, u"isDefault").toLower();
        isDefault = d == QLatin1String("true") || d == QLatin1String("1");
        frameId = JsonMemberText(aux, u"frameId");
    }
    WriteLog(QStringLiteral("Runtime.executionContextCreated: id=") + QString::number(id) +
             QStringLiteral(" isDefault=") + (isDefault ? QStringLiteral("true") : QStringLiteral("false")) +
             QStringLiteral(" frameId=") + frameId + QStringLiteral(" mainFrameId=") + mainFrameId_);
    if (isDefault && id != 0 && !mainFrameId_.isEmpty() &&
        frameId.compare(mainFrameId_, Qt::CaseInsensitive) == 0) {
        mainContextId_ = id;
        WriteLog(QStringLiteral("Main context adopted: ") + QString::number(id));
        InstallBridgeForContext(sessionId, id);
    }
}

void PageFrames::OnExecutionContextDestroyed(const Value* params) {
    if (!params)
        return;
    const int id = JsonMemberNumberInt(params, u"executionContextId");
    WriteLog(QStringLiteral("Runtime.executionContextDestroyed: id=") + QString::number(id));
    if (id != 0 && id == mainContextId_) {
        WriteLog(QStringLiteral("Main context destroyed"));
        mainContextId_ = 0;
    }
    if (id != 0 && id == execContextId_)
        execContextId_ = 0;
}

bool PageFrames::OnBindingCalled(int contextId) {
    // A refused call leaves execContextId_ as it was, so an untrusted frame cannot redirect where
    // later scripts run.
    if (contextId == 0 || !IsTrustedContext(contextId))
        return false;
    execContextId_ = contextId;
    return true;
}

void PageFrames::InstallBridgeForContext(const QString& sessionId, int contextId) {
    WriteLog(QStringLiteral("InstallBridgeForContext"));
    if (contextId == 0)
        return;
    if (bridgeContexts_.value(contextId, false)) {
        WriteLog(QStringLiteral("InstallBridgeForContext:installed"));
        return;
    }
    // The entry stays false until the request has gone out. If SendCDP throws, the next call for
    // this context tries again instead of stopping at the check above.
    bridgeContexts_.insert(contextId, false);
    const QString request = QStringLiteral("{\"id\":") + QString::number(cdp_.NextMsgId1000()) +
                            QStringLiteral(",\"sessionId\":\"") + sessionId +
                            QStringLiteral("\",\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":") +
                            JsonQuote(BridgeScriptText()) + QStringLiteral(",\"contextId\":") +
                            QString::number(contextId) + QStringLiteral("}}");
    WriteLog(QStringLiteral("InstallBridgeForContext send: ") + request);
    cdp_.SendCDP(request);
    bridgeContexts_.insert(contextId, true);
}

bool PageFrames::IsTrustedContext(int contextId) const {
    return origins_.IsTrustedOrigin(origins_.OriginOfContext(contextId));
}

void PageFrames::SetConfiguredBridgeOrigins(const QString& settingValue) {
    origins_.SetConfiguredBridgeOrigins(settingValue);
}

void PageFrames::ExpectOperatorNavigation() {
    origins_.ExpectOperatorNavigation();
}
