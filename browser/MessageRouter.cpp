#include "browser/MessageRouter.h"

#include "browser/BrowserEvents.h"
#include "browser/CaptureQueue.h"
#include "browser/DevToolsConnection.h"
#include "browser/NavigationFailure.h"
#include "browser/NetworkMonitor.h"
#include "browser/PageFrames.h"
#include "browser/PageSession.h"
#include "browser/TargetWatch.h"
#include "core/JsonText.h"
#include "core/Log.h"
#include "platform/text/Exception.h"

using plat::json::Value;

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

// targetWatch may be null; target events are then dropped in onTargetChanged.
MessageRouter::MessageRouter(DevToolsConnection& connection, PageFrames& frames, const PageSession& page,
                             NetworkMonitor& network, CaptureQueue& captures, BrowserEvents& events,
                             TargetWatch* targetWatch)
    : cdp_(connection), frames_(frames), page_(page), network_(network), captures_(captures), events_(events),
      targetWatch_(targetWatch) {}

// A wParam of 1 reports the lost connection and its text is ignored; with any other value the text
// is a message.
void MessageRouter::OnCDPMessage(quintptr wParam, QString text) {
    if (wParam == 1) {
        events_.ConnectionLost();
        return;
    }
    // A handler's failure (a send on a lost connection, say) is logged here rather
    // than shown in a box in the middle of the message flow.
    try {
        RouteCDPMessage(std::move(text));
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("WndProc - Error ") + e.message());
    }
}

namespace {

// An event that the binding branch takes: no branch reads its text once it is parsed.
bool isBindingEvent(const Value& msg) {
    return msg.isObject() && !msg.find(u"id") && JsonMemberText(&msg, u"method") == u"Runtime.bindingCalled";
}

} // namespace

void MessageRouter::RouteCDPMessage(QString text) {
    // Routing reads the message's own members: a reply whose returned value merely
    // mentions an event name is still a reply.
    auto parsed = plat::json::ParseTaking(text, isBindingEvent);
    Value* msg = (parsed && parsed->isObject()) ? &*parsed : nullptr;
    const QString method = msg ? JsonMemberText(msg, u"method") : QString();
    const bool isEvent = msg && !msg->find(u"id");
    if (isEvent) {
        for (const Route& route : kRoutedEvents) {
            if (method == QStringView(route.method)) {
                (this->*route.handle)(Message{text, *msg, JsonMemberObject(msg, u"params")});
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
    if (!m.params || JsonMemberText(m.params, u"name") != QLatin1String("nativeHost"))
        return;
    const QString sessionId = JsonMemberText(&m.msg, u"sessionId");
    bool ok = false;
    const int contextId = JsonMemberText(m.params, u"executionContextId").toInt(&ok);
    // Only a trusted caller's context becomes the one later scripts run in.
    if (ok && frames_.OnBindingCalled(contextId))
        WriteLog(QStringLiteral("WndProc:executionContextId:") + QString::number(contextId));
    // The caller is this event's own context; an event that names none is trusted by
    // no origin.
    const int callingContext = ok ? contextId : 0;
    // Taken out of the message, so the bridge holds the payload's only reference.
    Value* const payloadMember = m.params->find(u"payload");
    QString payload = payloadMember ? payloadMember->takeText() : QString();
    // A refused caller's payload is shown nowhere.
    if (!payload.isEmpty() && frames_.IsTrustedContext(callingContext))
        events_.ConsoleLine(u"[binding] ", payload);
    events_.BindingCalled(sessionId, std::move(payload), callingContext);
}

void MessageRouter::routeLoadEventFired(const Message&) {
    WriteLog(QStringLiteral("LoadEnd ロード完了イベント"));
    events_.PageLoaded();
}

void MessageRouter::routeLifecycleEvent(const Message& m) {
    if (m.params && JsonMemberText(m.params, u"name") == QLatin1String("load"))
        events_.PageLoaded();
}

// Console and log events share this handler, which shows the raw message instead of picking out
// its arguments.
void MessageRouter::routeConsole(const Message& m) {
    events_.ConsoleLine(QStringLiteral("[console/log] ") + m.text);
}

void MessageRouter::ProcessCDPMessage(const QString& text, Value* parsed) {
    std::optional<Value> own;
    if (!parsed) {
        own = plat::json::Parse(text);
        if (!own) {
            WriteLog(QStringLiteral("CDP JSON parse failed: ") + text);
            return;
        }
        parsed = &*own;
    }
    Value& msg = *parsed;
    if (!msg.isObject())
        return;

    if (captures_.TryWriteCapture(msg))
        return;

    if (const Value* id = msg.find(u"id")) {
        WriteLog(QStringLiteral("ProcessCDPMessage: response id=") + id->text());
        checkNavigationReply(msg);
        cdp_.HandleCDPResponse(text, msg);
        return;
    }

    const QString method = JsonMemberString(&msg, u"method");
    WriteLog(QStringLiteral("ProcessCDPMessage: method=") + method);
    for (const Route& route : kProcessedEvents) {
        if (method == QStringView(route.method)) {
            (this->*route.handle)(Message{text, msg, JsonMemberObject(&msg, u"params")});
            return;
        }
    }
}

void MessageRouter::onFrameNavigated(const Message& m) {
    frames_.OnFrameNavigated(m.params);
}

void MessageRouter::onReceivedMessageFromTarget(const Message& m) {
    bool present = false;
    const QString inner = JsonMemberString(m.params, u"message", &present);
    if (!m.params || !present)
        return;
    WriteLog(QStringLiteral("ProcessCDPMessage: inner message = ") + inner);
    ProcessCDPMessage(inner);
}

// The main frame's new default context gets the bridge on the page's session.
void MessageRouter::onExecutionContextCreated(const Message& m) {
    frames_.OnExecutionContextCreated(m.params, page_.SessionId());
}

void MessageRouter::onExecutionContextDestroyed(const Message& m) {
    frames_.OnExecutionContextDestroyed(m.params);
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
    checkDocumentLoadFailed(m);
}

// The browser answers a navigation it could not start with an error, one whose document
// did not load with its errorText (the error page it shows instead still loads).
void MessageRouter::checkNavigationReply(const Value& msg) {
    const QString url = page_.NavigationOfReply(JsonMemberNumberInt(&msg, u"id"));
    if (url.isEmpty())
        return;
    if (const Value* error = JsonMemberObject(&msg, u"error")) {
        events_.NavigationFailed(url, JsonMemberString(error, u"message"), QString());
        return;
    }
    const Value* result = JsonMemberObject(&msg, u"result");
    const QString reason = JsonMemberString(result, u"errorText");
    if (IsNavigationFailure(reason))
        events_.NavigationFailed(url, reason, JsonMemberString(result, u"loaderId"));
}

// A navigation's own request (its id is its loader's) of the main frame's document.
void MessageRouter::checkDocumentLoadFailed(const Message& m) {
    const auto it = network_.NetRequests.find(JsonMemberString(m.params, u"requestId"));
    if (it == network_.NetRequests.end())
        return;
    const NetRequest& r = it->second;
    const Value* canceledMember = m.params ? m.params->find(u"canceled") : nullptr;
    const bool canceled = canceledMember && canceledMember->boolValue();
    if (r.resourceType != QLatin1String("Document") || r.requestId != r.loaderId || r.frameId.isEmpty() ||
        r.frameId != frames_.MainFrameId() || !IsNavigationFailure(r.errorText, canceled))
        return;
    events_.NavigationFailed(r.url, r.errorText, r.loaderId);
}

// Reached through inner messages only: the routing takes the page's own binding events.
void MessageRouter::onBindingCalled(const Message& m) {
    if (!m.params)
        return;
    const int contextId = JsonMemberNumberInt(m.params, u"executionContextId");
    const bool trusted = frames_.IsTrustedContext(contextId);
    if (frames_.OnBindingCalled(contextId))
        WriteLog(QStringLiteral("[bindingCalled] executionContextId=") + QString::number(contextId));
    if (JsonMemberString(m.params, u"name").compare(QLatin1String("nativeHost"), Qt::CaseInsensitive) != 0)
        return;
    if (!trusted) {
        WriteLog(QStringLiteral("Runtime.bindingCalled refused: origin = [") +
                 frames_.origins().OriginOfContext(contextId) + QLatin1Char(']'));
        return;
    }
    const QString payload = JsonMemberString(m.params, u"payload");
    WriteLog(QStringLiteral("Runtime.bindingCalled payload=") + payload);
    OnNativeHostPayload(payload);
}

void MessageRouter::onTargetChanged(const Message& m) {
    if (!targetWatch_)
        return;
    const Value* info = JsonMemberObject(m.params, u"targetInfo");
    targetWatch_->TargetChanged(info ? *info : Value());
}

void MessageRouter::OnNativeHostPayload(const QString& payload) {
    WriteLog(QStringLiteral("nativeHost payload: ") + payload);
    const auto v = plat::json::Parse(payload);
    if (!v || !v->isObject())
        return;
    const QString type = JsonMemberString(&*v, u"type");
    if (type == QLatin1String("stepDone")) {
        WriteLog(QStringLiteral("nativeHost: stepDone"));
        events_.StepReported();
    } else if (type == QLatin1String("stepFail")) {
        WriteLog(QStringLiteral("nativeHost: stepFail - ") + JsonMemberString(&*v, u"message"));
        events_.StepReported();
    } else {
        WriteLog(QStringLiteral("nativeHost: unknown type = ") + type);
    }
}
