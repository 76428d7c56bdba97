#include "bridge/PageBridge.h"

#include "bridge/BridgeRequest.h"
#include "browser/BrowserProcess.h"
#include "browser/BrowserSession.h"
#include "browser/CaptureQueue.h"
#include "browser/DevToolsConnection.h"
#include "browser/Download.h"
#include "browser/PageFrames.h"
#include "browser/Programs.h"
#include "commands/NativeCommandInterpreter.h"
#include "core/JsonText.h"
#include "core/Log.h"
#include "core/ProgramFolders.h"
#include "core/WindowMessageIds.h"
#include "platform/events/WindowMessages.h"
#include "platform/json/Json.h"
#include "platform/text/Exception.h"
#include "review/ComplianceReview.h"
#include "review/PdfCommands.h"

#include <exception>

QString BridgeAnswerScript(const QString& id, bool ok, const QString& payloadJson) {
    const QString payload = payloadJson.isEmpty() ? QStringLiteral("null") : payloadJson;
    return QStringLiteral("window.__external_resolve(") + JsonQuote(id) + QLatin1Char(',') +
           (ok ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(',') + payload +
           QStringLiteral(");");
}

namespace {

// The request that evaluates the script the pieces make, each escaped into it in turn: the
// script is never built on its own, nor copied to be quoted. No surrogate pair is split between
// two pieces (each piece but the payload starts and ends with ASCII), so the text is the one
// the joined script's quoting gives.
QString answerRequest(int messageId, const QString& sessionId, std::initializer_list<QStringView> script,
                      int contextId) {
    qsizetype size = 0;
    for (QStringView piece : script)
        size += piece.size();
    QString request;
    // Room for the escapes of a few quotes per kilobyte before the text must grow.
    request.reserve(size + size / 64 + sessionId.size() + 160);
    request += QStringLiteral("{\"id\":") + QString::number(messageId) + QStringLiteral(",\"sessionId\":") +
               JsonQuote(sessionId) +
               QStringLiteral(",\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"");
    for (QStringView piece : script)
        plat::json::AppendEscaped(request, piece, false);
    request += QLatin1Char('"');
    // The answer goes to the document that called, never to whichever one is loaded now.
    if (contextId > 0)
        request += QStringLiteral(",\"contextId\":") + QString::number(contextId);
    request += QStringLiteral("}}");
    return request;
}

} // namespace

QString BridgeAnswerRequest(int messageId, const QString& sessionId, const QString& script, int contextId) {
    return answerRequest(messageId, sessionId, {script}, contextId);
}

QString BridgeAnswerMessage(int messageId, const QString& sessionId, const QString& id, bool ok,
                            const QString& payloadJson, int contextId) {
    return answerRequest(messageId, sessionId,
                         {u"window.__external_resolve(", JsonQuote(id), u",", ok ? u"true" : u"false", u",",
                          payloadJson.isEmpty() ? QStringView(u"null") : QStringView(payloadJson), u");"},
                         contextId);
}

QString CdpForwardRequest(int messageId, const QString& sessionId, const QString& method,
                          const QString& paramsJson) {
    QString request = QStringLiteral("{\"id\":") + QString::number(messageId);
    if (!sessionId.isEmpty())
        request += QStringLiteral(",\"sessionId\":") + JsonQuote(sessionId);
    return request + QStringLiteral(",\"method\":") + JsonQuote(method) + QStringLiteral(",\"params\":") +
           paramsJson + QLatin1Char('}');
}

void PageBridge::SendBridgeAnswer(const QString& sessionId, const QString& id, bool ok, QString payloadJson,
                                  int contextId) {
    if (sessionId.isEmpty()) {
        WriteLog(QStringLiteral("OnBindingCalled: empty sessionId, skip resolve"));
        return;
    }
    const QString request =
        BridgeAnswerMessage(owners.connection.NextCDPId(), sessionId, id, ok, payloadJson, contextId);
    // A large answer (a value of megabytes) is held once while its frame is encoded.
    payloadJson = QString();
    owners.connection.SendCDP(request);
}

namespace {

constexpr int kCdpForwardTimeoutMs = 10000;

// One call under way: its request and the answer its method gives.
struct Call {
    PageBridge& bridge;
    const QString& sessionId;
    const BridgeRequest& request;
    bool ok = true;
    QString result = QStringLiteral("null");
    bool answered = true; // false once the program is closing

    // A parameter's value text; a missing one reads as the empty text.
    QString param(QStringView name) const {
        QString value;
        GetBridgeParam(request.params, name, value);
        return value;
    }
};

QString okResult() {
    return JsonQuote(QStringLiteral("ok"));
}

void forwardCdp(Call& call) {
    const QString method = call.param(u"cdpMethod");
    const QString sessionId = call.param(u"sessionId");
    QString paramsJson = QStringLiteral("{}");
    if (call.request.params)
        if (const plat::json::Value* params = call.request.params->find(u"cdpParams"))
            paramsJson = plat::json::ToJson(*params);
    DevToolsConnection& connection = call.bridge.owners.connection;
    const int id = connection.NextCDPId();
    const QString kind =
        sessionId.isEmpty() ? QStringLiteral("CDP forward ") : QStringLiteral("CDP session forward ");
    // Params and replies can carry cookies and other secrets: the log keeps the method
    // and the reply's size only.
    WriteLog(kind + QStringLiteral("req = ") + method + QStringLiteral(" (id ") + QString::number(id) +
             QLatin1Char(')'));
    const QString reply = connection.SendAndWait(id, CdpForwardRequest(id, sessionId, method, paramsJson),
                                                 kCdpForwardTimeoutMs);
    WriteLog(kind + QStringLiteral("res = ") + method + QStringLiteral(" (") + QString::number(reply.size()) +
             QStringLiteral(" chars)"));
    call.result = reply;
}

struct Method {
    const char16_t* name;
    void (*run)(Call&);
};

// Tried in this order; the first equal name runs.
const Method kMethods[] = {
    {u"SetGlobalVar",
     [](Call& c) { c.result = c.bridge.globals.SetGlobalVar(c.param(u"key"), c.param(u"value")); }},
    {u"GetGlobalVar", [](Call& c) { c.result = c.bridge.globals.GetGlobalVar(c.param(u"key")); }},
    {u"execScript",
     [](Call& c) {
         const QString error = c.bridge.execScript(c.param(u"key"));
         if (!error.isEmpty())
             throw plat::Exception(error);
         c.result = okResult();
     }},
    {u"ExecuteNative",
     [](Call& c) {
         // A command that failed is answered false with its reason; the memo shows "err".
         if (const auto failure = c.bridge.owners.natives.ExecuteNative(c.param(u"key")))
             throw plat::Exception(*failure);
         c.result = okResult();
     }},
    {u"SaveToPDF",
     [](Call& c) {
         c.bridge.owners.captures.SaveToPDF(c.param(u"path"));
         c.result = okResult();
     }},
    {u"SaveToPNG",
     [](Call& c) {
         c.bridge.owners.captures.SaveToPNG(c.param(u"path"));
         c.result = okResult();
     }},
    {u"RunProgram",
     [](Call& c) {
         const QString exe = c.param(u"exe");
         const QString args = c.param(u"args");
         RunProgram(exe, args, c.bridge.owners.folders.exe); // whether it started is not reported
         c.result = okResult();
     }},
    {u"DownloadFile",
     [](Call& c) {
         const QString url = c.param(u"url");
         const QString path = c.param(u"path");
         DownloadFile(url, path, c.bridge.owners.folders.exe);
         c.result = okResult();
     }},
    {u"Quit",
     [](Call& c) {
         c.answered = false;
         c.bridge.owners.session.CloseBrowserAndExit();
     }},
    {u"ShowDevTools",
     [](Call& c) {
         c.bridge.owners.browser.ShowDevTools();
         c.result = okResult();
     }},
    // The PDF commands read the viewer of the page whose session delivered the call.
    {u"GetPDFText", [](Call& c) { c.result = c.bridge.owners.pdf.GetPDFText(c.sessionId); }},
    {u"SavePDFText",
     [](Call& c) { c.result = c.bridge.owners.pdf.SavePDFText(c.param(u"path"), c.sessionId); }},
    {u"OpenPDF", [](Call& c) { c.result = c.bridge.owners.pdf.OpenPDF(c.param(u"path"), c.sessionId); }},
    {u"OpenPDF2",
     [](Call& c) {
         const QString path1 = c.param(u"path1");
         const QString path2 = c.param(u"path2");
         c.result = c.bridge.owners.pdf.OpenPDF2(path1, path2, c.sessionId);
     }},
    {u"PDFtoText",
     [](Call& c) {
         const QString path1 = c.param(u"path1");
         const QString path2 = c.param(u"path2");
         c.result = c.bridge.owners.pdf.PDFtoText(path1, path2, c.sessionId);
     }},
    {u"FendrelFile",
     [](Call& c) {
         // The paths the page passes play no part: the review takes the last page's requests.
         if (!c.bridge.owners.review)
             throw plat::Exception(QStringLiteral("FendrelFile: the compliance review is not set up"));
         c.bridge.owners.review->FendrelFile();
     }},
    {u"CDP", forwardCdp},
    {u"StepDone",
     [](Call& c) {
         plat::MessageTarget::Post(WM_APP_STEP_DONE);
         c.result = okResult();
     }},
};

void runMethod(Call& call) {
    for (const Method& m : kMethods) {
        if (call.request.method == QStringView(m.name)) {
            m.run(call);
            return;
        }
    }
    call.ok = false;
    call.result = JsonQuote(QStringLiteral("unknown method"));
}

} // namespace

void PageBridge::carryOut(const QString& sessionId, QString payload, int callingContext) {
    // The calling context is read once, at entry: a nested call may change the noted one
    // while this one waits.
    const PageFrames& frames = owners.frames;
    const int contextId = callingContext < 0 ? frames.ExecContextId() : callingContext;
    const QString origin = frames.origins().OriginOfContext(contextId);
    if (!frames.origins().IsTrustedOrigin(origin)) {
        refuse(sessionId, payload, origin, contextId);
        return;
    }
    if (payload.size() > kMaxBridgePayload) {
        // Parsing a payload costs several times its size: one past the limit is refused unread.
        const BridgeRequestHead head = PeekBridgeRequestHead(payload);
        WriteLog(QStringLiteral("OnBindingCalled refused: method = [") + head.method +
                 QStringLiteral("] payload of %1 characters over the limit of %2")
                     .arg(payload.size())
                     .arg(kMaxBridgePayload));
        if (head.ok)
            SendBridgeAnswer(sessionId, head.id, false, JsonQuote(QStringLiteral("payload too large")),
                             contextId);
        return;
    }
    WriteLogJoined({u"OnBindingCalled payload = ", payload});
    // The payload's last use: its value of megabytes keeps the payload's buffer.
    const BridgeRequest request = ParseBridgeRequest(std::move(payload));
    if (!request.ok)
        return;
    WriteLog(QStringLiteral("OnBindingCalled method = [") + request.method + QLatin1Char(']'));
    Call call{*this, sessionId, request};
    try {
        runMethod(call);
    } catch (const plat::Exception& e) {
        call.ok = false;
        call.result = JsonQuote(e.message());
    }
    if (call.answered)
        SendBridgeAnswer(sessionId, request.id, call.ok, std::move(call.result), contextId);
}

void PageBridge::OnBindingCalled(const QString& sessionId, QString payload, int callingContext) {
    // A failure outside the method (the answer's send, say) may happen deep inside the
    // wait of another call: it is logged, never shown in a box.
    try {
        carryOut(sessionId, std::move(payload), callingContext);
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("OnBindingCalled - Error ") + e.message());
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("OnBindingCalled - Error ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        WriteLog(QStringLiteral("OnBindingCalled - Error unknown"));
    }
}
