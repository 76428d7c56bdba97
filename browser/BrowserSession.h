#pragma once
// The browser's session from start to close: the launch of the browser, the DevTools
// endpoint it announces, the connection, the page target, the page session's attach and the
// bridge's binding; at the end the captures still due, the page target's and the browser's
// close.
#include "browser/ClosingBrowser.h"

#include <QString>

class BrowserEvents;
class BrowserProcess;
class CaptureQueue;
class DevToolsConnection;
class PageSession;

class BrowserSession {
  public:
    // captures: the ones the close waits for.
    BrowserSession(DevToolsConnection& connection, BrowserProcess& browser, PageSession& page,
                   const CaptureQueue& captures, BrowserEvents& events);

    // The session has started.
    bool FCdpReady() const { return ready_; }

    // Starts the browser session once; true when it is ready (or was already). Logs every
    // failure, throws nothing; a failed attempt closes what it opened.
    bool InitCDPOnce();
    // Waits (bounded) until the captures asked for have been written, while the
    // connection is open; who names the caller in the log line.
    void WaitForCaptures(const QString& who);
    // Asks the browser to close when a page session exists and the connection is open;
    // catches its own failures.
    void SendBrowserClose();
    // The browser's close and the connection's end, in this order: asked while the connection
    // is still open, the browser ends by itself.
    void CloseBrowserConnection();
    // The window's close of the browser: the captures asked for written first (unless
    // dropped), then the browser's close and the connection's end, each failure swallowed so
    // every step runs. The browser's process comes back closing, for the caller to end.
    [[nodiscard]] ClosingBrowser CloseForExit(bool writeCaptures);
    // Closes the page target, asks the browser to close, stops the reader, closes the
    // socket and posts WM_CLOSE.
    void CloseBrowserAndExit();

  private:
    // Launches the browser of the settings (refused without a profile folder or on a taken
    // port) and waits for the DevTools address it announces and for its endpoint there; the
    // address, or empty text once the failure is logged (the browser then forgotten).
    QString launchOwnBrowser();

    DevToolsConnection& cdp_;
    BrowserProcess& browser_;
    PageSession& page_;
    const CaptureQueue& captures_;
    BrowserEvents& events_;
    bool ready_ = false;
};

// The page target id of a Target.getTargets reply: the first page whose URL contains
// the filter, else the first page; empty when there is none. Throws on a malformed reply.
QString getTargets(const QString& reply, const QString& filter);
// Before the reader thread runs: a page target, created when none is found.
QString FindOrCreatePageTarget(DevToolsConnection& connection, const QString& filter, int timeoutMs);
QString AttachToPageTarget(DevToolsConnection& connection, const QString& targetId);
