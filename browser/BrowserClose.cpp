// Closing the browser: the page target at the script's end, the whole browser when the
// window closes, and the browser process with the program in every case.
#include "browser/BrowserLaunch.h"
#include "browser/CaptureSlots.h"
#include "browser/PendingResponses.h"
#include "browser/Session.h"
#include "browser/Transport.h"
#include "platform/text/Exception.h"
#include "platform/ui/WindowMessages.h"
#include "shell/Log.h"
#include "shell/MainWindow.h"
#include "shell/MessageIds.h"
#include "shell/WindowMessageIds.h"

#include <QElapsedTimer>

namespace {
// How long the browser may take to end by itself after it was asked to close.
constexpr int kBrowserExitGraceMs = 1500;
// How long the close waits for captures whose data is still on its way.
constexpr int kCaptureDrainMs = 10000;

bool capturesPending() {
    return !PendingCaptures(CaptureKind::Pdf).empty() || !PendingCaptures(CaptureKind::Png).empty();
}

// A capture asked for before the end is written before the connection closes.
void waitForPendingCaptures() {
    if (!capturesPending() || !g_CDPSocket.IsOpen() || !ReaderThreadRunning())
        return;
    WriteLog(QStringLiteral("CloseBrowserAndExit - waiting for captures"));
    const NestedWait wait;
    QElapsedTimer clock;
    clock.start();
    while (capturesPending() && clock.elapsed() < kCaptureDrainMs && !WaitsAbandoned())
        plat::ProcessEventsAndWait(10);
}
} // namespace

void SendBrowserClose(TForm1*) {
    try {
        if (StrGSession1.isEmpty() || !g_CDPSocket.IsOpen())
            return;
        SendCDP(g_CDPSocket, QStringLiteral("{\"id\":%1,\"method\":\"Browser.close\"}").arg(kIdBrowserClose));
    } catch (...) {
    }
}

void EndBrowserProcess(TForm1* form) {
    if (!form || !form->FChromeProcess)
        return;
    if (!form->FChromeProcess->WaitForExit(kBrowserExitGraceMs))
        WriteLog(QStringLiteral("EndBrowserProcess: the browser did not close by itself; ending it"));
    form->FChromeProcess.reset();
    g_ChromePid = 0;
}

void CloseBrowserAndExit(TForm1* form) {
    WriteLog(QStringLiteral("Quit"));
    WriteLog(QStringLiteral("CloseBrowserAndExit - begin"));
    try {
        waitForPendingCaptures();
        if (g_CDPSocket.IsOpen()) {
            const QString request =
                QStringLiteral(
                    "{\"id\":%1,\"method\":\"Target.closeTarget\",\"params\":{\"targetId\":\"%2\"}}")
                    .arg(NextMsgId2000())
                    .arg(g_PageTargetId);
            WriteLog(QStringLiteral("CloseBrowserAndExit - send: ") + request);
            plat::WS_Send(g_CDPSocket, request);
        }
        StopReaderThread();
        CloseDevToolsSocket();
        WriteLog(QStringLiteral("CloseBrowserAndExit - WS closed"));
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("CloseBrowserAndExit EX: ") + e.message());
    } catch (...) {
        WriteLog(QStringLiteral("CloseBrowserAndExit EX: unknown"));
    }
    (void)form;
    PostToMainWindow(WM_CLOSE);
}
