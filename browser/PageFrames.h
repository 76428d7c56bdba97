#pragma once
// The attached page's frames and execution contexts: its main frame, the main frame's default
// context, the context of the last trusted binding call, the contexts the bridge script went
// to, and the origins (each context's, the main frame's document, the trusted ones). The
// router feeds it one handler per DevTools event; the page session and the bridge read it.
#include "browser/BridgeOrigins.h"

#include <QMap>
#include <QString>

class DevToolsConnection;
namespace plat::json {
class Value;
}

class PageFrames {
  public:
    // bridgeOrigins: the setting BridgeOrigins (blank-separated), trusted besides opened origins.
    explicit PageFrames(DevToolsConnection& connection, const QString& bridgeOrigins = {});

    // Page.frameNavigated: a main-frame commit makes its frame the main one and forgets the
    // main and calling contexts.
    void OnFrameNavigated(const plat::json::Value* params);
    // Runtime.executionContextCreated: notes the context's origin; the main frame's default
    // context becomes the main context and gets the bridge script on the session.
    void OnExecutionContextCreated(const plat::json::Value* params, const QString& sessionId);
    // Runtime.executionContextDestroyed: the main or calling context that went is forgotten.
    void OnExecutionContextDestroyed(const plat::json::Value* params);
    // Runtime.bindingCalled from that context: a trusted caller's context becomes the one later
    // scripts run in. True when it did (0 and untrusted contexts never do).
    bool OnBindingCalled(int contextId);

    // Evaluates the bridge script in the context, once per context.
    void InstallBridgeForContext(const QString& sessionId, int contextId);

    QString MainFrameId() const { return mainFrameId_; }
    int mainContextId() const { return mainContextId_; }
    int ExecContextId() const { return execContextId_; }
    // The contexts the bridge script went to (true once its request was sent).
    const QMap<int, bool>& BridgeContexts() const { return bridgeContexts_; }

    const BridgeOrigins& origins() const { return origins_; }
    // Whether the document of the context may call the program.
    bool IsTrustedContext(int contextId) const;
    // The origins of the setting [Browser] BridgeOrigins.
    void SetConfiguredBridgeOrigins(const QString& settingValue);
    // The operator navigates: the main frame's next commit trusts its origin.
    void ExpectOperatorNavigation();

  private:
    DevToolsConnection& cdp_;
    QString mainFrameId_;
    int mainContextId_ = 0;
    int execContextId_ = 0;
    QMap<int, bool> bridgeContexts_;
    BridgeOrigins origins_;
};
