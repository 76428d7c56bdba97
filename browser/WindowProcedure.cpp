// The main window's message procedure: DevTools messages and step reports first,
// everything else through the message map.
#include "bridge/Bridge.h"
#include "bridge/Origins.h"
#include "browser/MessageProcessing.h"
#include "browser/PageLoad.h"
#include "platform/json/Json.h"
#include "platform/text/Exception.h"
#include "shell/Log.h"
#include "shell/MainWindow.h"
#include "shell/WindowMessageIds.h"

#include <QPlainTextEdit>

namespace {

using plat::json::Value;

QString memberText(const Value* v, const char16_t* name) {
    const Value* m = v ? v->find(name) : nullptr;
    return m ? m->text() : QString();
}

const Value* paramsOf(const Value& msg) {
    const Value* p = msg.find(u"params");
    return (p && p->isObject()) ? p : nullptr;
}

} // namespace

void RouteCDPMessage(TForm1* form, const QString& text) {
    // Routing reads the message's own members: a reply whose returned value merely
    // mentions an event name is still a reply.
    const auto parsed = plat::json::Parse(text);
    const Value* msg = (parsed && parsed->isObject()) ? &*parsed : nullptr;
    const QString method = msg ? memberText(msg, u"method") : QString();
    const bool isEvent = msg && !msg->find(u"id");

    if (isEvent && method == QLatin1String("Runtime.bindingCalled")) {
        const Value* params = paramsOf(*msg);
        if (!params || memberText(params, u"name") != QLatin1String("nativeHost"))
            return;
        const QString sessionId = memberText(msg, u"sessionId");
        bool ok = false;
        const int contextId = memberText(params, u"executionContextId").toInt(&ok);
        // Only a trusted caller's context becomes the one later scripts run in.
        if (ok && contextId != 0 && IsTrustedOrigin(OriginOfContext(contextId))) {
            g_ExecContextId = contextId;
            WriteLog(QStringLiteral("WndProc:executionContextId:") + QString::number(contextId));
        }
        // The caller is this event's own context; an event that names none is trusted by
        // no origin.
        const int callingContext = ok ? contextId : 0;
        const QString payload = memberText(params, u"payload");
        // A refused caller's payload is shown nowhere.
        if (!payload.isEmpty() && IsTrustedOrigin(OriginOfContext(callingContext)))
            form->Memo1->appendPlainText(QStringLiteral("[binding] ") + payload);
        OnBindingCalled(sessionId, payload, callingContext);
        return;
    }
    if (isEvent && method == QLatin1String("Page.loadEventFired")) {
        WriteLog(QStringLiteral("LoadEnd ロード完了イベント"));
        form->OnLoadEventFired();
        return;
    }
    if (isEvent && method == QLatin1String("Page.lifecycleEvent")) {
        const Value* params = paramsOf(*msg);
        if (params && memberText(params, u"name") == QLatin1String("load"))
            form->OnLoadEventFired();
        return;
    }
    if (isEvent &&
        (method == QLatin1String("Runtime.consoleAPICalled") || method == QLatin1String("Log.entryAdded"))) {
        form->Memo1->appendPlainText(QStringLiteral("[console/log] ") + text);
        return;
    }
    if (!parsed) {
        WriteLog(QStringLiteral("CDP JSON parse failed: ") + text.left(2000));
        return;
    }
    ProcessCDPMessage(form, text, &*parsed);
}

void TForm1::WndProc(plat::WindowMessageEvent& message) {
    switch (message.msg) {
    case WM_APP_STEP_DONE:
        WriteLog(QStringLiteral("WndProc:WM_APP_STEP_DONE"));
        FStepWaiting = false;
        // The step's wait is over, and so is its watchdog.
        WaitTimer->setEnabled(false);
        Advance();
        return;
    case WM_CDPMSG:
        WriteLog(QStringLiteral("WndProc:WM_CDPMSG"));
        if (message.wParam == 1) {
            Memo1->appendPlainText(QStringLiteral("[CDP] disconnected"));
            return;
        }
        // A handler's failure (a send on a lost connection, say) is logged here rather
        // than shown in a box in the middle of the message flow.
        try {
            RouteCDPMessage(this, message.text);
        } catch (const plat::Exception& e) {
            WriteLog(QStringLiteral("WndProc - Error ") + e.message());
        }
        return;
    case WM_CLOSE:
        close();
        return;
    default:
        Dispatch(message);
    }
}
