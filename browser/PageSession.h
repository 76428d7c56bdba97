#pragma once
// The attached page: its flat session, its target, its main frame and execution contexts,
// which of them have the bridge, the origins the operator trusts, and every command,
// evaluation and navigation sent to it. Also the session's start and end.
#include "browser/Origins.h"

#include <QMap>
#include <QString>

class BrowserEvents;
class BrowserProcess;
class CaptureQueue;
class DevToolsConnection;
class NetworkMonitor;
class TokenList;

// The settings of the section Browser the session uses.
struct PageSettings {
    QString loadEndJS;     // LoadEndJS
    QString bridgeOrigins; // BridgeOrigins, blank-separated
};

class PageSession {
  public:
    PageSession(DevToolsConnection& connection, BrowserProcess& browser, TokenList& tokens,
                NetworkMonitor& network, BrowserEvents& events, const PageSettings& settings = {});

    QString StrGSession1;           // the attached page's flat session id; empty until the attach
    QString PageTargetId;           // the attached page's target id
    QString MainFrameId;            // the page's main frame
    int mainContextId = 0;          // the main frame's default execution context
    int ExecContextId = 0;          // the context of the last trusted binding call
    QMap<int, bool> BridgeContexts; // contexts the bridge script went to
    BridgeOrigins origins;          // which documents may call the program
    bool FCdpReady = false;         // the session has started
    QString FLoadEndJS;             // the include script run after every page load
    QString PageText;               // the last loaded page's text, CR LF line ends
    // Captures whose files are still to be written; the close waits for them.
    const CaptureQueue* captures = nullptr;

    // Starts the browser session once; true when it is ready (or was already). Logs every
    // failure, throws nothing; a failed attempt closes what it opened.
    bool InitCDPOnce();
    // Waits (bounded) until the captures asked for have been written, while the
    // connection is open; who names the caller in the log line.
    void WaitForCaptures(const QString& who);
    // Asks the browser to close when a page session exists and the connection is open;
    // catches its own failures.
    void SendBrowserClose();
    // Closes the page target, asks the browser to close, stops the reader, closes the
    // socket and posts WM_CLOSE.
    void CloseBrowserAndExit();

    // Sends a command on the page session without waiting; params must be JSON text.
    void SendSessionCommand(const QString& method, const QString& params);
    // A command on the page session with the next general id (navigation and the network
    // monitor's commands); params must be JSON text.
    QString SessionRequest(const QString& method, const QString& params);
    // The same with an id of the caller's.
    QString SessionRequest(int id, const QString& method, const QString& params) const;
    // Sends the page to the URL (the navigation of a URL step and of the address field).
    void NavigateTo(const QString& url);
    void InstallBridgeForContext(const QString& sessionId, int contextId);

    // The script's value as text; throws "JS exception: " + the reply when it throws.
    QString EvalJS(const QString& script);
    QString EvalJSById(const QString& script);
    // Evaluates without waiting, in the context of the last trusted caller.
    void ExecJS(const QString& script);
    // Evaluates an include-folder script with its tags expanded; failures are dropped.
    void IncludeJS(const QString& name);

    struct PageSnapshot {
        QString Url, Title, Html, Text;
    };
    PageSnapshot CaptureCurrentPageSnapshot();
    // What follows every page load: tokens into the page, the load-end script, the page's
    // text and the request list file. Logs its failures; false when one stopped it.
    bool OnLoadEventFired();

  private:
    DevToolsConnection& cdp_;
    BrowserProcess& browser_;
    TokenList& tokens_;
    NetworkMonitor& network_;
    BrowserEvents& events_;
};

// The page target id of a Target.getTargets reply: the first page whose URL contains
// the filter, else the first page; empty when there is none. Throws on a malformed reply.
QString getTargets(const QString& reply, const QString& filter);
// Before the reader thread runs: a page target, created when none is found.
QString FindOrCreatePageTarget(DevToolsConnection& connection, const QString& filter, int timeoutMs);
QString AttachToPageTarget(DevToolsConnection& connection, const QString& targetId);

// The bridge script as it is registered for new documents (escaped for a JSON string).
QString EscapedBridgeScript(const QString& script);
// The page-side bridge script.
QString BridgeScriptText();
