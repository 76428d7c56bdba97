/*
 * Handles one DevTools message per call: TryWriteCapture is asked first, then a message with an id
 * goes out as a reply, and the rest are told apart by method name. Frame and context events keep
 * the globals below in step with the page, and a new default context of the main frame gets the
 * bridge script. Calls of the nativeHost binding end in releaseStep, which lets the step sequence
 * go on. The globals are used without a lock, so calls must not overlap on different threads.
 */
#include "browser/MessageProcessing.h"

#include "bridge/Origins.h"
#include "browser/CaptureSlots.h"
#include "browser/NetworkMonitor.h"
#include "browser/PendingResponses.h"
#include "browser/Session.h"
#include "browser/Transport.h"
#include "platform/files/Files.h"
#include "platform/protect/Protect.h"
#include "platform/text/Exception.h"
#include "shell/JsonText.h"
#include "shell/Log.h"
#include "shell/MainWindow.h"
#include "shell/MessageIds.h"
#include "shell/WindowMessageIds.h"

// Id of the frame that last navigated without a parent. While it is empty, no context is adopted
// as the main one.
QString g_MainFrameId;
// Default context of the main frame; 0 means none, as between a navigation and the creation of the
// next context.
int g_mainContextId = 0;
// Context of the latest binding call whose origin IsTrustedOrigin accepted; 0 when there is none.
int g_ExecContextId = 0;
// Per context id: true once the bridge script has been sent, false while a send is under way or
// after it threw.
QMap<int, bool> g_BridgeContexts;

namespace {

using plat::json::Value;

const Value* objectMember(const Value* v, const char16_t* name) {
    const Value* m = v ? v->find(name) : nullptr;
    return (m && m->isObject()) ? m : nullptr;
}

// A string member (numbers count, as their text); empty when absent.
QString stringMember(const Value* v, const char16_t* name, bool* present = nullptr) {
    const Value* m = v ? v->find(name) : nullptr;
    const bool ok = m && (m->isString() || m->isNumber());
    if (present)
        *present = ok;
    return ok ? m->text() : QString();
}

// A whole-number member within 32 bits; 0 when absent or of another kind.
int numberMember(const Value* v, const char16_t* name) {
    const Value* m = v ? v->find(name) : nullptr;
    if (!m || !m->isNumber())
        return 0;
    bool ok = false;
    const int n = m->text().toInt(&ok);
    return ok ? n : 0;
}

QString textMember(const Value* v, const char16_t* name) {
    const Value* m = v ? v->find(name) : nullptr;
    return m ? m->text() : QString();
}

// Success and failure of a step both come here. The waiting flag and the timer are cleared before
// the message is posted, so the step is already released when WM_APP_ADVANCE is handled.
void releaseStep(TForm1* form) {
    form->FStepWaiting = false;
    if (form->WaitTimer->enabled())
        form->WaitTimer->setEnabled(false);
    PostToMainWindow(WM_APP_ADVANCE);
}

} // namespace

// Sends the bridge script without waiting for its reply, which comes back later as an ordinary
// message with an id. Context 0 stands for no context and is ignored.
void InstallBridgeForContext(const QString& sessionId, int contextId) {
    WriteLog(QStringLiteral("InstallBridgeForContext"));
    if (contextId == 0)
        return;
    if (g_BridgeContexts.value(contextId, false)) {
        WriteLog(QStringLiteral("InstallBridgeForContext:installed"));
        return;
    }
    g_BridgeContexts.insert(contextId, false);
    const QString request = QStringLiteral("{\"id\":") + QString::number(NextMsgId1000()) +
                            QStringLiteral(",\"sessionId\":\"") + sessionId +
                            QStringLiteral("\",\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":") +
                            JsonQuote(BridgeScriptText()) + QStringLiteral(",\"contextId\":") +
                            QString::number(contextId) + QStringLiteral("}}");
    WriteLog(QStringLiteral("InstallBridgeForContext send: ") + request);
    SendCDP(g_CDPSocket, request);
    // Set only after SendCDP has returned: if it throws, the entry stays false and the next call
    // for this context sends again.
    g_BridgeContexts.insert(contextId, true);
}

// The payload is itself JSON text, so it needs a parse of its own.
// {"type":"stepFail","message":"x"} logs x and releases the step; an unknown type is logged and
// leaves the step waiting.
void OnNativeHostPayload(TForm1* form, const QString& payload) {
    WriteLog(QStringLiteral("nativeHost payload: ") + payload);
    const auto v = plat::json::Parse(payload);
    if (!v || !v->isObject())
        return;
    const QString type = stringMember(&*v, u"type");
    if (type == QLatin1String("stepDone")) {
        WriteLog(QStringLiteral("nativeHost: stepDone"));
        releaseStep(form);
    } else if (type == QLatin1String("stepFail")) {
        WriteLog(QStringLiteral("nativeHost: stepFail - ") + stringMember(&*v, u"message"));
        releaseStep(form);
    } else {
        WriteLog(QStringLiteral("nativeHost: unknown type = ") + type);
    }
}

void ProcessCDPMessage(TForm1* form, const QString& text, const plat::json::Value* parsed) {
    // Keeps the value alive for the whole call when the caller passed none, since parsed then
    // points into it.
    std::optional<Value> own;
    if (!parsed) {
        own = plat::json::Parse(text);
        if (!own) {
            WriteLog(QStringLiteral("CDP JSON parse failed: ") + text);
            return;
        }
        parsed = &*own;
    }
    const Value& msg = *parsed;
    if (!msg.isObject())
        return;

    // Must come before the id check: that branch returns for every message with an id, so a reply
    // would never get here after it.
    if (TryWriteCapture(msg))
        return;

    if (const Value* id = msg.find(u"id")) {
        WriteLog(QStringLiteral("ProcessCDPMessage: response id=") + id->text());
        HandleCDPResponse(text);
        return;
    }

    const QString method = stringMember(&msg, u"method");
    WriteLog(QStringLiteral("ProcessCDPMessage: method=") + method);
    const Value* params = objectMember(&msg, u"params");

    if (method == QLatin1String("Page.frameNavigated")) {
        const Value* frame = objectMember(params, u"frame");
        if (!frame)
            return;
        const QString frameId = textMember(frame, u"id");
        const QString parentId = textMember(frame, u"parentId");
        WriteLog(QStringLiteral("Page.frameNavigated: frameId=") + frameId + QStringLiteral(" parentId=") +
                 parentId + QStringLiteral(" url=") + textMember(frame, u"url"));
        // Only the main frame has no parent; navigations of child frames change nothing.
        // OnMainFrameCommitted runs while the globals still describe the page being left.
        if (parentId.isEmpty()) {
            OnMainFrameCommitted(textMember(frame, u"url"));
            g_MainFrameId = frameId;
            // The old document's contexts end with it. Keeping their ids would aim later scripts
            // at contexts that no longer exist.
            g_mainContextId = 0;
            g_ExecContextId = 0;
            WriteLog(QStringLiteral("MainFrame updated: ") + g_MainFrameId);
        }
    } else if (method == QLatin1String("Target.receivedMessageFromTarget")) {
        bool present = false;
        const QString inner = stringMember(params, u"message", &present);
        if (!params || !present)
            return;
        WriteLog(QStringLiteral("ProcessCDPMessage: inner message = ") + inner);
        // The inner text is a full DevTools message and passes through the same steps, parsed
        // afresh because no value is handed over.
        ProcessCDPMessage(form, inner);
    } else if (method == QLatin1String("Runtime.executionContextCreated")) {
        const Value* context = objectMember(params, u"context");
        if (!context)
            return;
        const int id = numberMember(context, u"id");
        // Noted for every context, not just the main one, because a binding call from any context
        // is later judged by this origin.
        NoteContextOrigin(id, textMember(context, u"origin"));
        bool isDefault = false;
        QString frameId;
        if (const Value* aux = objectMember(context, u"auxData")) {
            const QString d = textMember(aux, u"isDefault").toLower();
            isDefault = d == QLatin1String("true") || d == QLatin1String("1");
            frameId = textMember(aux, u"frameId");
        }
        WriteLog(QStringLiteral("Runtime.executionContextCreated: id=") + QString::number(id) +
                 QStringLiteral(" isDefault=") +
                 (isDefault ? QStringLiteral("true") : QStringLiteral("false")) +
                 QStringLiteral(" frameId=") + frameId + QStringLiteral(" mainFrameId=") + g_MainFrameId);
        // The default flag keeps out isolated worlds, and the frame id keeps out child frames. The
        // frame must have navigated first: a context that arrives while g_MainFrameId is empty is
        // not adopted.
        if (isDefault && id != 0 && !g_MainFrameId.isEmpty() &&
            frameId.compare(g_MainFrameId, Qt::CaseInsensitive) == 0) {
            g_mainContextId = id;
            WriteLog(QStringLiteral("Main context adopted: ") + QString::number(id));
            InstallBridgeForContext(StrGSession1, id);
        }
    } else if (method == QLatin1String("Runtime.executionContextDestroyed")) {
        if (!params)
            return;
        const int id = numberMember(params, u"executionContextId");
        WriteLog(QStringLiteral("Runtime.executionContextDestroyed: id=") + QString::number(id));
        // An absent id reads as 0, which also means no context in the globals, so two zeros must
        // not count as a match.
        if (id != 0 && id == g_mainContextId) {
            WriteLog(QStringLiteral("Main context destroyed"));
            g_mainContextId = 0;
        }
        if (id != 0 && id == g_ExecContextId)
            g_ExecContextId = 0;
    } else if (method == QLatin1String("Network.requestWillBeSent")) {
        HandleNetworkRequestWillBeSent(form, msg);
    } else if (method == QLatin1String("Network.responseReceived")) {
        HandleNetworkResponseReceived(form, msg);
    } else if (method == QLatin1String("Network.loadingFinished")) {
        HandleNetworkLoadingFinished(form, msg);
    } else if (method == QLatin1String("Network.loadingFailed")) {
        HandleNetworkLoadingFailed(form, msg);
    } else if (method == QLatin1String("Runtime.bindingCalled")) {
        if (!params)
            return;
        const int contextId = numberMember(params, u"executionContextId");
        const bool trusted = IsTrustedOrigin(OriginOfContext(contextId));
        // This happens before the binding's name is checked, so an accepted call of any binding
        // moves g_ExecContextId.
        if (contextId != 0 && trusted) {
            g_ExecContextId = contextId;
            WriteLog(QStringLiteral("[bindingCalled] executionContextId=") + QString::number(contextId));
        }
        if (stringMember(params, u"name").compare(QLatin1String("nativeHost"), Qt::CaseInsensitive) != 0)
            return;
        // A refused call ends before its payload is read; the log gets the origin alone.
        if (!trusted) {
            WriteLog(QStringLiteral("Runtime.bindingCalled refused: origin = [") +
                     OriginOfContext(contextId) + QLatin1Char(']'));
            return;
        }
        const QString payload = stringMember(params, u"payload");
        WriteLog(QStringLiteral("Runtime.bindingCalled payload=") + payload);
        OnNativeHostPayload(form, payload);
    }
}
