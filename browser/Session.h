#pragma once
// The browser session: its start, its state and its end.
#include <QString>

class TForm1;

extern QString StrGSession1;   // the attached page's flat session id; empty until the attach
extern QString g_PageTargetId; // the attached page's target id

// Starts the browser session once; true when it is ready (or was already).
bool InitCDPOnce(TForm1* form);

void StartReaderThread();
// Stops the reader thread, when one runs.
void StopReaderThread();
// Closes the DevTools WebSocket, when it is open.
void CloseDevToolsSocket();

// Asks the browser to close when a page session exists and the connection is open;
// catches its own failures.
void SendBrowserClose(TForm1* form);
// Closes the page target, stops the reader, closes the socket and posts WM_CLOSE.
void CloseBrowserAndExit(TForm1* form);
