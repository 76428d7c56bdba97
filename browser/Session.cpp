/*
 * Reports the session ready only if the form's flag already says so, and otherwise logs the
 * failure and returns false. The exit path ends by posting WM_CLOSE to the main window.
 */
#include "browser/Session.h"

#include "shell/Log.h"
#include "shell/MainWindow.h"
#include "shell/WindowMessageIds.h"

QString StrGSession1;
QString g_PageTargetId;

bool InitCDPOnce(TForm1* form) {
    if (form->FCdpReady)
        return true;
    WriteLog(QStringLiteral("InitCDPOnce Error: the browser session is not available in this build"));
    return false;
}

void StartReaderThread() {}

void StopReaderThread() {}

void CloseDevToolsSocket() {}

void SendBrowserClose(TForm1*) {}

void CloseBrowserAndExit(TForm1*) {
    StopReaderThread();
    CloseDevToolsSocket();
    PostToMainWindow(WM_CLOSE);
}
