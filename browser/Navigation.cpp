// Sending the page to an address, and the two timers that end the runner's waits.
#include "bridge/Origins.h"
#include "browser/MessageProcessing.h"
#include "browser/NetworkGrid.h"
#include "browser/NetworkMonitor.h"
#include "browser/PendingResponses.h"
#include "browser/Session.h"
#include "browser/Transport.h"
#include "platform/text/Exception.h"
#include "platform/ui/WindowMessages.h"
#include "shell/JsonText.h"
#include "shell/Log.h"
#include "shell/MainWindow.h"
#include "shell/MessageIds.h"
#include "shell/WindowMessageIds.h"

#include <QElapsedTimer>
#include <QLineEdit>

namespace {

// How long a navigation waits for the blank page's own load before it goes on.
constexpr int kBlankLoadWaitMs = 2000;

// params is pasted in as raw JSON, so callers pass a complete object with its strings already
// quoted. The id is filled in first and the three strings together in one pass; a "%20" or "%1"
// inside a URL therefore stays as it is and is not taken for a placeholder.
QString sessionRequest(const QString& method, const QString& params) {
    return QStringLiteral("{\"id\":%1,\"sessionId\":\"%2\",\"method\":\"%3\",\"params\":%4}")
        .arg(NextCDPId())
        .arg(StrGSession1, method, params);
}

} // namespace

void TForm1::NavigateTo(const QString& url) {
    ExpectOperatorNavigation();
    SendCDP(g_CDPSocket, sessionRequest(QStringLiteral("Page.navigate"),
                                        QStringLiteral("{\"url\":") + JsonQuote(url) + QStringLiteral("}")));
}

void TForm1::Button1Click() {
    const QString url = Edit1->text();
    WriteLog(QStringLiteral("Go - URL=") + url);
    FStepWaiting = true;
    StartNetworkMonitor();
    // Set again because StartNetworkMonitor processes events while it waits, and a handler run
    // there, such as WaitTimerTimer, can clear the flag.
    FStepWaiting = true;
    NavigateTo(url);
    SetTimeout();
}

void TForm1::StartNetworkMonitor() {
    // Stays true through the nested event processing below, and is lowered on the caught-error
    // path as well as on success.
    FMonitorResetting = true;
    try {
        WriteLog(QStringLiteral("StartNetworkMonitor"));
        // Read before the request goes out, so a load counted at any moment after this ends the
        // wait.
        const int loadsBefore = FLoadEvents;
        SendCDP(g_CDPSocket,
                sessionRequest(QStringLiteral("Page.navigate"), QStringLiteral("{\"url\":\"about:blank\"}")));
        // The blank page's load is taken here, before the real navigation starts, so it
        // cannot end the wait of the step that follows.
        {
            const NestedWait wait;
            QElapsedTimer clock;
            clock.start();
            // Running out of time is no error: after 2000 ms the set-up goes on without the blank
            // page's load.
            while (FLoadEvents == loadsBefore && clock.elapsed() < kBlankLoadWaitMs && !WaitsAbandoned())
                plat::ProcessEventsAndWait(10);
        }
        // Emptied only after the wait, so requests recorded while events were processed there do
        // not stay in the new list.
        ClearNetRequests();
        SetupNetworkGrid(this);
        ResetNetworkGrid(this);
        SendCDP(g_CDPSocket,
                sessionRequest(QStringLiteral("Network.enable"),
                               QStringLiteral("{\"maxTotalBufferSize\":10485760,\"maxResourceBufferSize\":"
                                              "5242880,\"maxPostDataSize\":1048576}")));
        SendCDP(g_CDPSocket, sessionRequest(QStringLiteral("Network.setCacheDisabled"),
                                            QStringLiteral("{\"cacheDisabled\":true}")));
        WriteLog(QStringLiteral("Network monitor enabled"));
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("StartNetworkMonitor Error: ") + e.message());
    }
    FMonitorResetting = false;
}

void TForm1::RunnerTimerTimer() {
    try {
        WriteLog(QStringLiteral("RunnerTimerTimer"));
        // Stopped before posting, so one start of the timer gives one advance.
        RunnerTimer->setEnabled(false);
        PostToMainWindow(WM_APP_ADVANCE);
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("RunnerTimerTimer - Error ") + e.message());
    }
}

void TForm1::WaitTimerTimer() {
    try {
        WriteLog(QStringLiteral("WaitTimerTimer"));
        WaitTimer->setEnabled(false);
        // A tick that comes after the wait has ended must not advance the runner a second time.
        if (!FStepWaiting)
            return;
        FStepWaiting = false;
        WriteLog(QStringLiteral("WaitTimer: timeout → StopLoad"));
        // Only the stop command depends on the connection; the advance is posted either way, or
        // the runner would stay on this step.
        if (FCdpReady)
            SendSessionCommand(QStringLiteral("Page.stopLoading"), QStringLiteral("{}"));
        PostToMainWindow(WM_APP_ADVANCE);
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("WaitTimerTimer - Error ") + e.message());
        PostToMainWindow(WM_APP_ADVANCE);
    }
}
