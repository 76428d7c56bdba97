#include "browser/Evaluation.h"

#include "browser/PendingResponses.h"
#include "browser/Session.h"
#include "browser/SocketDeadline.h"
#include "browser/Transport.h"
#include "platform/text/Exception.h"
#include "shell/Globals.h"
#include "shell/JsonText.h"
#include "shell/Log.h"
#include "shell/MainWindow.h"
#include "shell/MessageIds.h"
#include "shell/TextFiles.h"

#include "browser/MessageProcessing.h"

using plat::json::Value;

// The script stands between quotes written here, so it must be escaped. awaitPromise holds the
// reply back until a returned promise settles, and returnByValue asks for the value itself instead
// of a handle to it, which EvalReplyValue depends on.
QString EvalRequest(int id, const QString& sessionId, const QString& script) {
    return QStringLiteral("{\"id\":") + QString::number(id) + QStringLiteral(", \"sessionId\":\"") +
           sessionId +
           QStringLiteral("\", \"method\":\"Runtime.evaluate\", \"params\":{   \"expression\":\"") +
           JsonEscape(script) +
           QStringLiteral("\",   \"awaitPromise\":true,   \"returnByValue\":true,   \"userGesture\":true }}");
}

// Two results are nested in a reply: {"id":3001,"result":{"result":{"type":"number","value":5}}}
// gives "5". A reply without that shape, a protocol error for instance, gives an empty text and
// does not throw.
QString EvalReplyValue(const QString& reply) {
    const auto v = plat::json::Parse(reply);
    if (!v || !v->isObject())
        return {};
    const Value* outer = v->find(u"result");
    if (!outer || !outer->isObject())
        return {};
    // A script that throws, or a promise that is rejected, reports it beside its result.
    if (outer->find(u"exceptionDetails"))
        throw plat::Exception(QStringLiteral("JS exception: ") + reply);
    const Value* remote = outer->find(u"result");
    if (!remote || !remote->isObject())
        return {};
    const Value* type = remote->find(u"type");
    if (!type || !type->isString())
        return {};
    const Value* value = remote->find(u"value");
    const QString t = type->stringValue();
    if (t == QLatin1String("string"))
        return (value && value->isString()) ? value->stringValue() : QString();
    // The JSON form is the text, so true gives "true". NaN has no JSON form, arrives without a
    // value member and gives an empty text.
    if (t == QLatin1String("number") || t == QLatin1String("boolean"))
        return value ? plat::json::ToJson(*value) : QString();
    if (t == QLatin1String("null"))
        return {};
    // Any other type ends here, undefined and objects among them, whatever the value holds.
    return QStringLiteral("[object]");
}

namespace {

// Before the reader thread runs: read the socket here until the reply with the id.
QString readReplyDirectly(const plat::WsConnection& connection, int id, const QString& request) {
    plat::WS_Send(connection, request);
    const SocketDeadline deadline(connection, kEvalTimeoutMs);
    for (;;) {
        const QString message = plat::WS_Recv(connection);
        if (message.isEmpty())
            return {};
        const auto v = plat::json::Parse(message);
        const Value* mid = (v && v->isObject()) ? v->find(u"id") : nullptr;
        if (mid && mid->text() == QString::number(id))
            return message;
    }
}

} // namespace

QString EvalJS(const plat::WsConnection& connection, const QString& sessionId, const QString& script) {
    const int id = NextMsgId3000();
    const QString request = EvalRequest(id, sessionId, script);
    const QString reply = ReaderThreadRunning() ? SendAndWait(connection, id, request, kEvalTimeoutMs)
                                                : readReplyDirectly(connection, id, request);
    return EvalReplyValue(reply);
}

QString EvalJSById(const plat::WsConnection& connection, const QString& sessionId, const QString& script) {
    return EvalJS(connection, sessionId, script);
}

void TForm1::ExecJS(const QString& script) {
    try {
        if (StrGSession1.isEmpty())
            return;
        const int contextId = g_ExecContextId != 0 ? g_ExecContextId : g_mainContextId;
        WriteLog(QStringLiteral("ExecJS_g_ExecContextId: ") + QString::number(g_ExecContextId));
        WriteLog(QStringLiteral("ExecJS_g_mainContextId: ") + QString::number(g_mainContextId));
        WriteLog(QStringLiteral("ExecJS_contextId: ") + QString::number(contextId));
        WriteLog(QStringLiteral("ExecJS_StrGSession1: ") + StrGSession1);
        QString params =
            QStringLiteral("\"expression\":") + JsonQuote(script) + QStringLiteral(",\"awaitPromise\":false");
        if (g_ExecContextId != 0)
            params += QStringLiteral(",\"contextId\":") + QString::number(g_ExecContextId);
        const QString request = QStringLiteral("{  \"id\":") + QString::number(NextCDPId()) +
                                QStringLiteral(",  \"sessionId\":") + JsonQuote(StrGSession1) +
                                QStringLiteral(",  \"method\":\"Runtime.evaluate\",  \"params\":{") + params +
                                QStringLiteral("}}");
        WriteLog(QStringLiteral("ExecJS_contextId: ") + QString::number(g_ExecContextId));
        WriteLog(QStringLiteral("ExecJS: ") + request);
        SendCDP(g_CDPSocket, request);
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("ExecJS error: ") + e.message());
    }
}

void TForm1::IncludeJS(const QString& name) {
    try {
        WriteLog(QStringLiteral("IncludeJS ") + name);
        if (name.isEmpty())
            return;
        const QString script = ExpandTokens(::ReadTextFile(g_IncludeDir + name));
        EvalJS(g_CDPSocket, StrGSession1, script);
    } catch (const plat::Exception&) {
        // A failing include file is dropped; its caller goes on.
    }
}
