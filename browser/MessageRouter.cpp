#include "browser/MessageRouter.h"

#include "browser/BrowserEvents.h"
#include "browser/CaptureQueue.h"
#include "browser/DevToolsConnection.h"
#include "browser/NetworkMonitor.h"
#include "browser/PageSession.h"
#include "browser/TargetWatch.h"
#include "core/Log.h"
#include "platform/text/Exception.h"

using plat::json::Value;

namespace {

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

// The value text of a member of any type; empty when absent.
QString textMember(const Value* v, const char16_t* name) {
    const Value* m = v ? v->find(name) : nullptr;
    return m ? m->text() : QString();
}

} // namespace

// Tried in this order on every event (a message without "id").
const MessageRouter::Route MessageRouter::kRoutedEvents[] = {
    {u"Runtime.bindingCalled", &MessageRouter::routeBindingCalled},
    {u"Page.loadEventFired", &MessageRouter::routeLoadEventFired},
    {u"Page.lifecycleEvent", &MessageRouter::routeLifecycleEvent},
    {u"Runtime.consoleAPICalled", &MessageRouter::routeConsole},
    {u"Log.entryAdded", &MessageRouter::routeConsole},
};

// Tried in this order on the events the routing left to the processing.
const MessageRouter::Route MessageRouter::kProcessedEvents[] = {
    {u"Page.frameNavigated", &MessageRouter::onFrameNavigated},
    {u"Target.receivedMessageFromTarget", &MessageRouter::onReceivedMessageFromTarget},
    {u"Runtime.executionContextCreated", &MessageRouter::onExecutionContextCreated},
    {u"Runtime.executionContextDestroyed", &MessageRouter::onExecutionContextDestroyed},
    {u"Network.requestWillBeSent", &MessageRouter::onRequestWillBeSent},
    {u"Network.responseReceived", &MessageRouter::onResponseReceived},
    {u"Network.loadingFinished", &MessageRouter::onLoadingFinished},
    {u"Network.loadingFailed", &MessageRouter::onLoadingFailed},
    {u"Runtime.bindingCalled", &MessageRouter::onBindingCalled},
    {u"Target.targetCreated", &MessageRouter::onTargetChanged},
    {u"Target.targetInfoChanged", &MessageRouter::onTargetChanged},
};

MessageRouter::MessageRouter(DevToolsConnection& connection, PageSession& page, NetworkMonitor& network,
                             CaptureQueue& captures, BrowserEvents& events)
    : cdp_(connection), page_(page), network_(network), captures_(captures), events_(events) {}

void MessageRouter::OnCDPMessage(quintptr wParam, const QString& text) {
    if (wParam == 1) {
        events_.ConnectionLost();
        return;
    }
    // A handler's failure (a send on a lost connection, say) is logged here rather
    // than shown in a box in the middle of the message flow.
    try {
        RouteCDPMessage(text);
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("WndProc - Error ") + e.message());
    }
}

void MessageRouter::RouteCDPMessage(const QString& text) {
    // Routing reads the message's own members: a reply whose returned value merely
    // mentions an event name is still a reply.
    const auto parsed = plat::json::Parse(text);
    const Value* msg = (parsed && parsed->isObject()) ? &*parsed : nullptr;
    const QString method = msg ? textMember(msg, u"method") : QString();
    const bool isEvent = msg && !msg->find(u"id");
    if (isEvent) {
        for (const Route& route : kRoutedEvents) {
            if (method == QStringView(route.method)) {
                (this->*route.handle)(Message{text, *msg, objectMember(msg, u"params")});
                return;
            }
        }
    }
    if (!parsed) {
        WriteLog(QStringLiteral("CDP JSON parse failed: ") + text.left(2000));
        return;
    }
    ProcessCDPMessage(text, &*parsed);
}

void MessageRouter::routeBindingCalled(const Message& m) {
    if (!m.params || textMember(m.params, u"name") != QLatin1String("nativeHost"))
        return;
    const QString sessionId = textMember(&m.msg, u"sessionId");
    bool ok = false;
    const int contextId = textMember(m.params, u"executionContextId").toInt(&ok);
    // Only a trusted caller's context becomes the one later scripts run in.
    if (ok && contextId != 0 && page_.origins.IsTrustedOrigin(page_.origins.OriginOfContext(contextId))) {
        page_.ExecContextId = contextId;
        WriteLog(QStringLiteral("WndProc:executionContextId:") + QString::number(contextId));
    }
    // The caller is this event's own context; an event that names none is trusted by
    // no origin.
    const int callingContext = ok ? contextId : 0;
    const QString payload = textMember(m.params, u"payload");
    // A refused caller's payload is shown nowhere.
    if (!payload.isEmpty() && page_.origins.IsTrustedOrigin(page_.origins.OriginOfContext(callingContext)))
        events_.ConsoleLine(u"[binding] ", payload);
    events_.BindingCalled(sessionId, payload, callingContext);
}

void MessageRouter::routeLoadEventFired(const Message&) {
    WriteLog(QStringLiteral("LoadEnd ロード完了イベント"));
    events_.PageLoaded();
}

void MessageRouter::routeLifecycleEvent(const Message& m) {
    if (m.params && textMember(m.params, u"name") == QLatin1String("load"))
        events_.PageLoaded();
}

void MessageRouter::routeConsole(const Message& m) {
    events_.ConsoleLine(QStringLiteral("[console/log] ") + m.text);
}

void MessageRouter::ProcessCDPMessage(const QString& text, const Value* parsed) {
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

    if (captures_.TryWriteCapture(msg))
        return;

    if (const Value* id = msg.find(u"id")) {
        WriteLog(QStringLiteral("ProcessCDPMessage: response id=") + id->text());
        cdp_.HandleCDPResponse(text);
        return;
    }

    const QString method = stringMember(&msg, u"method");
    WriteLog(QStringLiteral("ProcessCDPMessage: method=") + method);
    for (const Route& route : kProcessedEvents) {
        if (method == QStringView(route.method)) {
            (this->*route.handle)(Message{text, msg, objectMember(&msg, u"params")});
            return;
        }
    }
}

void MessageRouter::onFrameNavigated(const Message& m) {
    const Value* frame = objectMember(m.params, u"frame");
    if (!frame)
        return;
    const QString frameId = textMember(frame, u"id");
    const QString parentId = textMember(frame, u"parentId");
    WriteLog(QStringLiteral("Page.frameNavigated: frameId=") + frameId + QStringLiteral(" parentId=") +
             parentId + QStringLiteral(" url=") + textMember(frame, u"url"));
    if (parentId.isEmpty()) {
        page_.origins.OnMainFrameCommitted(textMember(frame, u"url"));
        page_.MainFrameId = frameId;
        page_.mainContextId = 0;
        page_.ExecContextId = 0;
        WriteLog(QStringLiteral("MainFrame updated: ") + page_.MainFrameId);
    }
}

void MessageRouter::onReceivedMessageFromTarget(const Message& m) {
    bool present = false;
    const QString inner = stringMember(m.params, u"message", &present);
    if (!m.params || !present)
        return;
    WriteLog(QStringLiteral("ProcessCDPMessage: inner message = ") + inner);
    ProcessCDPMessage(inner);
}

void MessageRouter::onExecutionContextCreated(const Message& m) {
    const Value* context = objectMember(m.params, u"context");
    if (!context)
        return;
    const int id = numberMember(context, u"id");
    page_.origins.NoteContextOrigin(id, textMember(context, u"origin"));
    bool isDefault = false;
    QString frameId;
    if (const Value* aux = objectMember(context, u"auxData")) {
        const QString d = textMember(aux, u"isDefault").toLower();
        isDefault = d == QLatin1String("true") || d == QLatin1String("1");
        frameId = textMember(aux, u"frameId");
    }
    WriteLog(QStringLiteral("Runtime.executionContextCreated: id=") + QString::number(id) +
             QStringLiteral(" isDefault=") + (isDefault ? QStringLiteral("true") : QStringLiteral("false")) +
             QStringLiteral(" frameId=") + frameId + QStringLiteral(" mainFrameId=") + page_.MainFrameId);
    if (isDefault && id != 0 && !page_.MainFrameId.isEmpty() &&
        frameId.compare(page_.MainFrameId, Qt::CaseInsensitive) == 0) {
        page_.mainContextId = id;
        WriteLog(QStringLiteral("Main context adopted: ") + QString::number(id));
        page_.InstallBridgeForContext(page_.StrGSession1, id);
    }
}

void MessageRouter::onExecutionContextDestroyed(const Message& m) {
    if (!m.params)
        return;
    const int id = numberMember(m.params, u"executionContextId");
    WriteLog(QStringLiteral("Runtime.executionContextDestroyed: id=") + QString::number(id));
    if (id != 0 && id == page_.mainContextId) {
        WriteLog(QStringLiteral("Main context destroyed"));
        page_.mainContextId = 0;
    }
    if (id != 0 && id == page_.ExecContextId)
        page_.ExecContextId = 0;
}

void MessageRouter::onRequestWillBeSent(const Message& m) {
    network_.HandleNetworkRequestWillBeSent(m.msg);
}
void MessageRouter::onResponseReceived(const Message& m) {
    network_.HandleNetworkResponseReceived(m.msg);
}
void MessageRouter::onLoadingFinished(const Message& m) {
    network_.HandleNetworkLoadingFinished(m.msg);
}
void MessageRouter::onLoadingFailed(const Message& m) {
    network_.HandleNetworkLoadingFailed(m.msg);
}

// Reached through inner messages only: the routing takes the page's own binding events.
void MessageRouter::onBindingCalled(const Message& m) {
    if (!m.params)
        return;
    const int contextId = numberMember(m.params, u"executionContextId");
    const bool trusted = page_.origins.IsTrustedOrigin(page_.origins.OriginOfContext(contextId));
    if (contextId != 0 && trusted) {
        page_.ExecContextId = contextId;
        WriteLog(QStringLiteral("[bindingCalled] executionContextId=") + QString::number(contextId));
    }
    if (stringMember(m.params, u"name").compare(QLatin1String("nativeHost"), Qt::CaseInsensitive) != 0)
        return;
    if (!trusted) {
        WriteLog(QStringLiteral("Runtime.bindingCalled refused: origin = [") +
                 page_.origins.OriginOfContext(contextId) + QLatin1Char(']'));
        return;
    }
    const QString payload = stringMember(m.params, u"payload");
    WriteLog(QStringLiteral("Runtime.bindingCalled payload=") + payload);
    OnNativeHostPayload(payload);
}

void MessageRouter::onTargetChanged(const Message& m) {
    if (!targetWatch)
        return;
    const Value* info = objectMember(m.params, u"targetInfo");
    targetWatch->TargetChanged(info ? *info : Value());
}

void MessageRouter::OnNativeHostPayload(const QString& payload) {
    WriteLog(QStringLiteral("nativeHost payload: ") + payload);
    const auto v = plat::json::Parse(payload);
    if (!v || !v->isObject())
        return;
    const QString type = stringMember(&*v, u"type");
    if (type == QLatin1String("stepDone")) {
        WriteLog(QStringLiteral("nativeHost: stepDone"));
        events_.StepReported();
    } else if (type == QLatin1String("stepFail")) {
        WriteLog(QStringLiteral("nativeHost: stepFail - ") + stringMember(&*v, u"message"));
        events_.StepReported();
    } else {
        WriteLog(QStringLiteral("nativeHost: unknown type = ") + type);
    }
}
