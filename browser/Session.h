#pragma once
// The browser session: its start, its state and its end.
#include "platform/websocket/WsConnection.h"

#include <QString>

class TForm1;

extern QString StrGSession1;   // the attached page's flat session id; empty until the attach
extern QString g_PageTargetId; // the attached page's target id

// Starts the browser session once; true when it is ready (or was already). Logs every
// failure, throws nothing; a failed attempt closes what it opened.
bool InitCDPOnce(TForm1* form);

// Sends the request and returns the reply that carries its id; only before the reader
// thread runs. Throws when the connection ends first.
QString RequestSync(const plat::WsConnection& connection, int id, const QString& request);
// The page target id of a Target.getTargets reply: the first page whose URL contains
// the filter, else the first page; empty when there is none. Throws on a malformed reply.
QString getTargets(const QString& reply, const QString& filter);
QString FindOrCreatePageTarget(const plat::WsConnection& connection, const QString& filter, int timeoutMs);
QString AttachToPageTarget(const plat::WsConnection& connection, const QString& targetId);
// Sends a command on the page session without waiting; params must be JSON text.
void SendSessionCommand(const QString& method, const QString& params);

// The bridge script as it is registered for new documents (escaped for a JSON string).
QString EscapedBridgeScript(const QString& script);
// The page-side bridge script.
QString BridgeScriptText();

void StartReaderThread();
// Stops the reader thread, when one runs; never waits without limit.
void StopReaderThread();
bool ReaderThreadRunning();
// Closes the DevTools WebSocket, when it is open.
void CloseDevToolsSocket();

// Asks the browser to close when a page session exists and the connection is open;
// catches its own failures.
void SendBrowserClose(TForm1* form);
// Ends the launched browser process (after it had a moment to close by itself).
void EndBrowserProcess(TForm1* form);
// Closes the page target, stops the reader, closes the socket and posts WM_CLOSE.
void CloseBrowserAndExit(TForm1* form);
