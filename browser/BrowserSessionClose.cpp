// Closing the browser: the page target at the script's end and the whole browser when
// the window closes.
#include "browser/BrowserProcess.h"
#include "browser/BrowserSession.h"
#include "browser/CaptureQueue.h"
#include "browser/DevToolsConnection.h"
#include "browser/PageSession.h"
#include "core/Log.h"
#include "core/WindowMessageIds.h"
#include "platform/events/WindowMessages.h"
#include "platform/text/Exception.h"

namespace {
// How long the close waits for captures whose data is still on its way.
constexpr int kCaptureDrainMs = 10000;
} // namespace

void BrowserSession::SendBrowserClose() {
    try {
        if (page_.SessionId().isEmpty() || !cdp_.IsOpen())
            return;
        cdp_.SendCDP(QStringLiteral("{\"id\":%1,\"method\":\"Browser.close\"}").arg(kIdBrowserClose));
    } catch (...) {
    }
}

void BrowserSession::CloseBrowserConnection() {
    SendBrowserClose();
    cdp_.Disconnect();
}

ClosingBrowser BrowserSession::CloseForExit(bool writeCaptures) {
    // Captures asked for before the close (a signal's close too) are written first.
    try {
        if (writeCaptures)
            WaitForCaptures(QStringLiteral("FormClose"));
    } catch (...) {
    }
    try {
        CloseBrowserConnection();
    } catch (...) {
    }
    // The browser ends with the program: it was asked to close, and whoever holds it ends
    // it when it does not do so by itself.
    return browser_.HandOver();
}

void BrowserSession::WaitForCaptures(const QString& who) {
    // A capture asked for before the end is written before the connection closes.
    const auto capturesPending = [this] { return captures_.HasPendingCaptures(); };
    if (!capturesPending() || !cdp_.IsOpen() || !cdp_.ReaderThreadRunning())
        return;
    WriteLog(who + QStringLiteral(" - waiting for captures"));
    const NestedWait wait(cdp_);
    plat::ProcessEventsUntil([&] { return !capturesPending() || cdp_.WaitsAbandoned(); }, kCaptureDrainMs);
}

void BrowserSession::CloseBrowserAndExit() {
    WriteLog(QStringLiteral("Quit"));
    WriteLog(QStringLiteral("CloseBrowserAndExit - begin"));
    try {
        WaitForCaptures(QStringLiteral("CloseBrowserAndExit"));
        if (cdp_.IsOpen()) {
            const QString request =
                QStringLiteral(
                    "{\"id\":%1,\"method\":\"Target.closeTarget\",\"params\":{\"targetId\":\"%2\"}}")
                    .arg(cdp_.NextMsgId2000())
                    .arg(page_.TargetId());
            WriteLog(QStringLiteral("CloseBrowserAndExit - send: ") + request);
            cdp_.SendCDP(request);
        }
        // The window's close returns as soon as the browser's process has ended.
        CloseBrowserConnection();
        WriteLog(QStringLiteral("CloseBrowserAndExit - WS closed"));
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("CloseBrowserAndExit EX: ") + e.message());
    } catch (...) {
        WriteLog(QStringLiteral("CloseBrowserAndExit EX: unknown"));
    }
    plat::MessageTarget::Post(WM_CLOSE);
}
