/*
 * Takes a page script's call as JSON text, picks the method by exact name and answers by
 * evaluating a script in the session that called. OnBindingCalled reads the id and method and does
 * the work; SendBridgeAnswer carries the result back with the same id, so the page can tell which
 * of its calls is settled.
 */
#include "bridge/Bridge.h"

#include "browser/Session.h"
#include "browser/Transport.h"
#include "platform/json/Json.h"
#include "platform/text/Exception.h"
#include "shell/JsonText.h"
#include "shell/Log.h"
#include "shell/MainWindow.h"
#include "shell/MessageIds.h"
#include "shell/WindowMessageIds.h"

void SendBridgeAnswer(const QString& sessionId, const QString& id, bool ok, const QString& payloadJson) {
    // The payload enters the script as finished JSON, not quoted here, so callers quote plain text
    // themselves; an empty one becomes null.
    const QString payload = payloadJson.isEmpty() ? QStringLiteral("null") : payloadJson;
    const QString script = QStringLiteral("window.__external_resolve(") + JsonQuote(id) + QLatin1Char(',') +
                           (ok ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(',') +
                           payload + QStringLiteral(");");
    if (sessionId.isEmpty()) {
        WriteLog(QStringLiteral("OnBindingCalled: empty sessionId, skip resolve"));
        return;
    }
    // The script is quoted a second time because it travels as a string inside the JSON message:
    // for id 7, the quotes in window.__external_resolve("7",true,"ok"); arrive escaped.
    SendCDP(g_CDPSocket, QStringLiteral("{\"id\":") + QString::number(NextCDPId()) +
                             QStringLiteral(",\"sessionId\":") + JsonQuote(sessionId) +
                             QStringLiteral(",\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":") +
                             JsonQuote(script) + QStringLiteral("}}"));
}

// The methods follow with the bridge's own change; until then a call reports its step
// and every other method is answered as unknown.
void OnBindingCalled(const QString& sessionId, const QString& payload) {
    WriteLog(QStringLiteral("OnBindingCalled payload = ") + payload);
    const auto v = plat::json::Parse(payload);
    // Without an object there is no id to answer to, so the call is dropped.
    if (!v || !v->isObject())
        return;
    const plat::json::Value* idValue = v->find(u"id");
    const plat::json::Value* methodValue = v->find(u"method");
    const QString id = idValue ? idValue->text() : QString();
    const QString method = methodValue ? methodValue->text() : QString();
    WriteLog(QStringLiteral("OnBindingCalled method = [") + method + QStringLiteral("]"));
    try {
        // Quit returns without an answer, since the browser that would receive it is being closed.
        if (method == QLatin1String("Quit")) {
            CloseBrowserAndExit(Form1);
            return;
        }
        if (method == QLatin1String("StepDone")) {
            PostToMainWindow(WM_APP_STEP_DONE);
            SendBridgeAnswer(sessionId, id, true, JsonQuote(QStringLiteral("ok")));
            return;
        }
        SendBridgeAnswer(sessionId, id, false, JsonQuote(QStringLiteral("unknown method")));
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("OnBindingCalled - Error ") + e.message());
    }
}
