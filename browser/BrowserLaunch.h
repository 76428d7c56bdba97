#pragma once
// Starting the browser with its debugging port and finding its DevTools endpoint.
#include "platform/process/ChildProcess.h"

#include <QString>
#include <QStringList>
#include <memory>

// The browser program: the setting, or the first known browser on PATH when it is empty.
QString ResolveBrowserProgram(const QString& configured);

// The browser's arguments: the debugging port, headless when showWindow is 0, the
// profile folder, and --no-sandbox only when the program runs as root.
QStringList BrowserArguments(int port, const QString& profileDir, int showWindow, bool runningAsRoot);

// Starts the browser; false with the system's message in error. The started process
// goes to *process; its standard error is read, so its DevTools address can be taken.
bool LaunchChrome(const QString& program, const QString& profileDir, int port, int showWindow,
                  std::unique_ptr<plat::ChildProcess>* process, QString* error);

// The DevTools address a browser announces on its standard error ("DevTools listening on
// ws://HOST:PORT/devtools/browser/ID"), or empty text when the line holds none.
QString AnnouncedDevToolsUrl(const QByteArray& line);
// The port of a ws:// address, or 0.
int PortOfWsUrl(const QString& url);

// Polls "http://127.0.0.1:<port>/json/version" until it answers with a body, the time-out
// passes or the termination request comes.
bool WaitForCdpEndpoint(int port, unsigned timeoutMs);

// The webSocketDebuggerUrl of the endpoint; throws plat::Exception.
QString GetBrowserWsUrl(int port);
// The same, from an endpoint answer already read.
QString WsUrlFromVersionBody(const QByteArray& body);
