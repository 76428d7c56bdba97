#include "browser/PageSessionEvaluation.h"

#include "browser/DevToolsConnection.h"
#include "browser/PageFrames.h"
#include "browser/PageSession.h"
#include "core/FolderFiles.h"
#include "core/JsonText.h"
#include "core/Log.h"
#include "core/ProgramFolders.h"
#include "core/TextFiles.h"
#include "core/TokenList.h"
#include "platform/json/Json.h"
#include "platform/text/Exception.h"

using plat::json::Value;

QString EvalRequest(int id, const QString& sessionId, const QString& script) {
    return QStringLiteral("{\"id\":") + QString::number(id) + QStringLiteral(", \"sessionId\":\"") +
           sessionId +
           QStringLiteral("\", \"method\":\"Runtime.evaluate\", \"params\":{   \"expression\":\"") +
           JsonEscape(script) +
           QStringLiteral("\",   \"awaitPromise\":true,   \"returnByValue\":true,   \"userGesture\":true }}");
}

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
    if (t == QLatin1String("number") || t == QLatin1String("boolean"))
        return value ? plat::json::ToJson(*value) : QString();
    if (t == QLatin1String("null"))
        return {};
    return QStringLiteral("[object]");
}

QString PageSession::EvalJS(const QString& script) {
    const int id = cdp_.NextMsgId3000();
    const QString request = EvalRequest(id, StrGSession1, script);
    // Before the reader thread runs, the socket is read here until the reply with the id.
    const QString reply = cdp_.ReaderThreadRunning() ? cdp_.SendAndWait(id, request, kEvalTimeoutMs)
                                                     : cdp_.ReadReplyDirectly(id, request, kEvalTimeoutMs);
    return EvalReplyValue(reply);
}

QString PageSession::EvalJSById(const QString& script) {
    return EvalJS(script);
}

void PageSession::ExecJS(const QString& script) {
    try {
        if (StrGSession1.isEmpty())
            return;
        const int execContextId = frames_.ExecContextId();
        const int mainContextId = frames_.mainContextId();
        const int contextId = execContextId != 0 ? execContextId : mainContextId;
        WriteLog(QStringLiteral("ExecJS_g_ExecContextId: ") + QString::number(execContextId));
        WriteLog(QStringLiteral("ExecJS_g_mainContextId: ") + QString::number(mainContextId));
        WriteLog(QStringLiteral("ExecJS_contextId: ") + QString::number(contextId));
        WriteLog(QStringLiteral("ExecJS_StrGSession1: ") + StrGSession1);
        QString params =
            QStringLiteral("\"expression\":") + JsonQuote(script) + QStringLiteral(",\"awaitPromise\":false");
        if (execContextId != 0)
            params += QStringLiteral(",\"contextId\":") + QString::number(execContextId);
        const QString request = QStringLiteral("{  \"id\":") + QString::number(cdp_.NextCDPId()) +
                                QStringLiteral(",  \"sessionId\":") + JsonQuote(StrGSession1) +
                                QStringLiteral(",  \"method\":\"Runtime.evaluate\",  \"params\":{") + params +
                                QStringLiteral("}}");
        WriteLog(QStringLiteral("ExecJS_contextId: ") + QString::number(execContextId));
        WriteLog(QStringLiteral("ExecJS: ") + request);
        cdp_.SendCDP(request);
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("ExecJS error: ") + e.message());
    }
}

void PageSession::IncludeJS(const QString& name) {
    try {
        WriteLog(QStringLiteral("IncludeJS ") + name);
        if (name.isEmpty())
            return;
        std::optional<QString> path;
        try {
            path = FileInFolder(folders_.include, name);
        } catch (const plat::Exception& e) {
            // A name that leaves the include folder, or no regular file: nothing runs.
            WriteLog(QStringLiteral("IncludeJS error: ") + e.message());
            return;
        }
        // A missing file runs as the empty script.
        const QString script = tokens_.ExpandTokens(path ? ReadTextFile(*path) : QString());
        EvalJS(script);
    } catch (const plat::Exception&) {
        // A failing include file is dropped; its caller goes on.
    }
}
