#pragma once
// The dispatcher of page-script calls that arrive through the nativeHost binding: a
// table of methods, each calling the owner that does the work.
#include "bridge/GlobalVars.h"
#include "bridge/RefusalRate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class BrowserProcess;
class BrowserSession;
class CaptureQueue;
class ComplianceReview;
class DevToolsConnection;
class NativeCommandInterpreter;
class PageFrames;
class PageSession;
class PdfCommands;
class TokenList;
struct ProgramFolders;

// What the bridge's methods work on.
struct BridgeOwners {
    DevToolsConnection& connection;
    PageSession& page;
    const PageFrames& frames; // the calling contexts and the trusted origins
    BrowserSession& session;  // the close of Quit
    CaptureQueue& captures;
    BrowserProcess& browser;
    TokenList& tokens;
    NativeCommandInterpreter& natives;
    PdfCommands& pdf;
    const ProgramFolders& folders; // the include scripts, the programs and the downloads
    // The compliance review of FendrelFile; null where none is built.
    ComplianceReview* review = nullptr;
};

class PageBridge {
  public:
    explicit PageBridge(const BridgeOwners& owners) : owners(owners) { clock_.start(); }

    const BridgeOwners owners;
    GlobalVars globals; // the values of SetGlobalVar

    // One call: sessionId delivered it, payload is the request's JSON text. Runs the method
    // and answers the page at most once; only calls from documents of trusted origins are
    // carried out. Throws nothing.
    // callingContext: the execution context the event names (0 when it names none, which no
    // origin trusts); -1 takes the context the routing noted last.
    void OnBindingCalled(const QString& sessionId, QString payload, int callingContext = -1);

    // Settles the page's promise of the call: window.__external_resolve(id, ok, payload),
    // evaluated in the session's page without waiting. An empty session id only logs.
    // Throws when the send fails.
    // contextId: the calling document's execution context (0: the page's default one).
    // payloadJson is let go once the request is written, before the request is sent.
    void SendBridgeAnswer(const QString& sessionId, const QString& id, bool ok, QString payloadJson,
                          int contextId = 0);

    // Runs an include-folder script in the page; empty, or why not.
    QString execScript(const QString& name);

  private:
    void refuse(const QString& sessionId, const QString& payload, const QString& origin, int contextId);
    void carryOut(const QString& sessionId, QString payload, int callingContext);
    // The counts of refusals left out of the log, written once due; armed while any waits.
    void scheduleUnloggedReport();

    // The refusals' lines: a flood from a foreign document cannot grow the log without bound.
    RefusalRate refusals_;
    QElapsedTimer clock_;
    QObject timers_; // the context of the report's timer: it ends with the bridge
    bool reportArmed_ = false;
};

// The pieces of an answer: the script, and the DevTools request that carries it.
QString BridgeAnswerScript(const QString& id, bool ok, const QString& payloadJson);
QString BridgeAnswerRequest(int messageId, const QString& sessionId, const QString& script,
                            int contextId = 0);
// The two in one: BridgeAnswerRequest of BridgeAnswerScript's script, written in one pass.
QString BridgeAnswerMessage(int messageId, const QString& sessionId, const QString& id, bool ok,
                            const QString& payloadJson, int contextId = 0);

// A raw DevTools command of a page script; browser-level when sessionId is empty.
QString CdpForwardRequest(int messageId, const QString& sessionId, const QString& method,
                          const QString& paramsJson);
