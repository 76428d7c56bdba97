#include "scripts/StepRunner.h"

#include "browser/BrowserSession.h"
#include "browser/DevToolsConnection.h"
#include "browser/NetworkMonitor.h"
#include "browser/PageSession.h"
#include "core/Log.h"
#include "core/TextFiles.h"
#include "core/TokenList.h"
#include "core/WindowMessageIds.h"
#include "platform/events/WindowMessages.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "scripts/CommandScript.h"

#include <QFileInfo>

namespace {

// How long a navigation waits for the blank page's own load before it goes on.
constexpr int kBlankLoadWaitMs = 2000;

} // namespace

StepRunner::StepRunner(DevToolsConnection& connection, PageSession& page, BrowserSession& session,
                       TokenList& tokens, NetworkMonitor& network, const StepSettings& settings)
    : FDefaultSleep(settings.defaultSleep), FTimeout(settings.timeout), FQuit(settings.quit),
      cdp_(connection), page_(page), session_(session), tokens_(tokens), network_(network) {
    // The callbacks hold this object's address, so the runner must stay where it was built while
    // its timers can fire.
    RunnerTimer.onTimer = [this] { RunnerTimerTimer(); };
    WaitTimer.onTimer = [this] { WaitTimerTimer(); };
}

void StepRunner::AddCommand(CommandList& list, const Command& step, int defaultSleep) {
    AppendCommandStep(list, step, defaultSleep);
}

void StepRunner::LoadCmdFile(const QString& path) {
    // Cleared before the read, so a file that cannot be loaded leaves no steps of an earlier
    // script behind.
    FCommands.clear();
    try {
        // Bytes that are not UTF-8 become replacement characters; the rest of the line stays.
        const QString text = ReadUtf8FileOrThrow(path);
        // absolutePath() gives the folder without a closing slash: "/a/b/run.txt" becomes "/a/b/".
        FScriptDir = QFileInfo(path).absolutePath() + QLatin1Char('/');
        FCommands = ParseCommandScript(text, FDefaultSleep);
        // Advance raises the index before it uses it, so -1 makes the first call run step 0.
        FCommandIndex = -1;
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("LoadCmdFile - Error ") + e.message());
    }
}

void StepRunner::Advance() {
    try {
        // Returns before the index moves, so the same step is still the next one once a session
        // exists.
        if (page_.SessionId().isEmpty()) {
            WriteLog(QStringLiteral("Advance - no CDP session"));
            return;
        }
        // The call is dropped, not queued; ReleaseStep brings a new advance when the wait ends.
        if (FStepWaiting || FMonitorResetting)
            return;
        ++FCommandIndex;
        // With three commands, index 3 means the script is done.
        if (FCommandIndex >= int(FCommands.size())) {
            if (FQuit == 1)
                session_.CloseBrowserAndExit();
            return;
        }
        WriteLog(QStringLiteral("Advance - IN"));
        const Command& step = FCommands[std::size_t(FCommandIndex)];
        // Tokens are expanded when the step runs, not when the file is loaded, so a step can use
        // values that earlier steps stored.
        const QString text = plat::TrimControl(tokens_.ExpandTokens(step.text));
        switch (step.kind) {
        case ckUrl:
            WriteLog(QStringLiteral("Advance - URL=") + text);
            OpenUrlStep(text);
            break;
        case ckSleep:
            WriteLog(QStringLiteral("Advance - sleep=") + QString::number(step.value));
            // A sleep of 0 has nothing to time and goes straight on. Posting, here and below, lets
            // this call return first instead of nesting one Advance in another.
            if (step.value >= 1) {
                RunnerTimer.setInterval(step.value);
                RunnerTimer.setEnabled(true);
            } else {
                plat::MessageTarget::Post(WM_APP_ADVANCE);
            }
            break;
        case ckInclude:
            WriteLog(QStringLiteral("Advance - include=") + text);
            page_.IncludeJS(text);
            // The step itself does not wait, but its script may have a wait set through
            // FStepWaiting; the watchdog then bounds it. The advance posted next is dropped at the
            // gate in that case.
            SetTimeout();
            plat::MessageTarget::Post(WM_APP_ADVANCE);
            break;
        case ckCallJS:
            WriteLog(QStringLiteral("Advance - CallJS=") + text);
            page_.EvalJS(text);
            SetTimeout();
            plat::MessageTarget::Post(WM_APP_ADVANCE);
            break;
        }
        WriteLog(QStringLiteral("Advance - OUT"));
    } catch (const plat::Exception& e) {
        // The runner stands still: the failed step is not retried and nothing is posted.
        WriteLog(QStringLiteral("Advance - Error ") + e.message());
        // The index counts from 0 and the message from 1: a failure at index 2 is reported as step
        // 3.
        RunFailed(QStringLiteral("step %1 failed: ").arg(FCommandIndex + 1) + e.message());
    }
}

void StepRunner::OpenUrlStep(const QString& url) {
    // Set before the reset, because the reset processes events and an advance arriving there must
    // not start another step.
    FStepWaiting = true;
    StartNetworkMonitor();
    // Set again because a watchdog left running by an earlier step can fire during the reset, and
    // its ReleaseStep clears the flag.
    FStepWaiting = true;
    page_.NavigateTo(url);
    SetTimeout();
}

void StepRunner::SetTimeout() {
    WriteLog(QStringLiteral("SetTimeout:") + QString::number(FTimeout));
    // At 0 no watchdog is armed, and a waiting step stays until a page load or a report releases
    // it.
    if (FTimeout > 0) {
        // A watchdog that still runs keeps its countdown: the same interval and switching it on
        // again restart nothing. A released step has switched it off already.
        WaitTimer.setInterval(FTimeout);
        WaitTimer.setEnabled(true);
    }
}

// The flag is cleared before the advance, since Advance returns at once while it is set.
void StepRunner::ReleaseStep(bool advanceNow) {
    FStepWaiting = false;
    // The step's wait is over, and so is its watchdog.
    WaitTimer.setEnabled(false);
    if (advanceNow)
        Advance();
    else
        plat::MessageTarget::Post(WM_APP_ADVANCE);
}

// The count goes up before the reset check, because StartNetworkMonitor watches it to notice the
// blank page's load.
void StepRunner::OnPageLoaded(bool handled) {
    ++FLoadEvents;
    // The blank page of a navigation's reset ends no wait.
    if (FMonitorResetting)
        return;
    if (!handled) {
        RunFailed(QStringLiteral("the handling of a page load failed"));
        return;
    }
    // ReleaseStep does not test for a wait itself, so without this check an unexpected load would
    // push the script on by a step.
    if (FStepWaiting)
        ReleaseStep();
}

void StepRunner::RunFailed(const QString& reason) {
    if (FQuit != 1 || FRunFailed)
        return;
    // Set before closing, so a further failure during the shutdown neither reports again nor
    // starts a second close.
    FRunFailed = true;
    const QString line = QStringLiteral("Quit=1: the run failed (") + reason + QStringLiteral("); closing");
    WriteLog(line);
    WriteStandardError(line);
    session_.CloseBrowserAndExit();
}

QString StepRunner::NavigationFailed(const QString& url, const QString& reason) {
    const QString line =
        QStringLiteral("Navigation failed: ") + url + QStringLiteral(" (") + reason + QLatin1Char(')');
    WriteLog(line);
    if (FQuit == 1) {
        FNavigationFailed = true;
        WriteStandardError(QStringLiteral("Quit=1: ") + line +
                           QStringLiteral("; the run goes on and ends with status 1"));
    }
    return line;
}

void StepRunner::StartNetworkMonitor() {
    FMonitorResetting = true;
    try {
        WriteLog(QStringLiteral("StartNetworkMonitor"));
        // Taken before the request goes out, so a quick load is not missed: with 4 before, a count
        // of 5 ends the wait.
        const int loadsBefore = FLoadEvents;
        cdp_.SendCDP(page_.SessionRequest(QStringLiteral("Page.navigate"),
                                          QStringLiteral("{\"url\":\"about:blank\"}")));
        // The blank page's load is taken here, before the real navigation starts, so it
        // cannot end the wait of the step that follows.
        {
            const NestedWait wait(cdp_);
            // The load, abandoned waits or the time limit ends this, and the setup below goes on
            // in each case.
            plat::ProcessEventsUntil([&] { return FLoadEvents != loadsBefore || cdp_.WaitsAbandoned(); },
                                     kBlankLoadWaitMs);
        }
        network_.ClearNetRequests();
        network_.SetupNetworkGrid();
        network_.ResetNetworkGrid();
        // The limits are in bytes: 10 MiB for all buffered content, 5 MiB for one resource and 1
        // MiB for post data.
        cdp_.SendCDP(
            page_.SessionRequest(QStringLiteral("Network.enable"),
                                 QStringLiteral("{\"maxTotalBufferSize\":10485760,\"maxResourceBufferSize\":"
                                                "5242880,\"maxPostDataSize\":1048576}")));
        cdp_.SendCDP(page_.SessionRequest(QStringLiteral("Network.setCacheDisabled"),
                                          QStringLiteral("{\"cacheDisabled\":true}")));
        WriteLog(QStringLiteral("Network monitor enabled"));
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("StartNetworkMonitor Error: ") + e.message());
    }
    // Reached after a caught error as well; if the flag stayed set, Advance and OnPageLoaded would
    // return early from then on.
    FMonitorResetting = false;
}

void StepRunner::RunnerTimerTimer() {
    try {
        WriteLog(QStringLiteral("RunnerTimerTimer"));
        // Switched off first, so one sleep gives one advance.
        RunnerTimer.setEnabled(false);
        plat::MessageTarget::Post(WM_APP_ADVANCE);
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("RunnerTimerTimer - Error ") + e.message());
    }
}

void StepRunner::WaitTimerTimer() {
    try {
        WriteLog(QStringLiteral("WaitTimerTimer"));
        WaitTimer.setEnabled(false);
        // An include or CallJS step that started no wait has posted its own advance, so its
        // watchdog has nothing to release.
        if (!FStepWaiting)
            return;
        WriteLog(QStringLiteral("WaitTimer: timeout → StopLoad"));
        if (session_.FCdpReady())
            page_.SendSessionCommand(QStringLiteral("Page.stopLoading"), QStringLiteral("{}"));
        // A timeout lets the script go on and does not count as a failed run; the handler below
        // releases the step too, so a failing stop request cannot hold it.
        ReleaseStep();
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("WaitTimerTimer - Error ") + e.message());
        ReleaseStep();
    }
}
