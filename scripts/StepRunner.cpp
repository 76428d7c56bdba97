// The command-script step runner: one step per call, moved on by window messages,
// page loads and the two timers.
#include "scripts/StepRunner.h"

#include "browser/Evaluation.h"
#include "browser/Session.h"
#include "browser/Transport.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "shell/Log.h"
#include "shell/WindowMessageIds.h"

void TForm1::Advance() {
    try {
        if (StrGSession1.isEmpty()) {
            WriteLog(QStringLiteral("Advance - no CDP session"));
            return;
        }
        if (FStepWaiting || FMonitorResetting)
            return;
        ++FCommandIndex;
        if (FCommandIndex >= int(FCommands.size())) {
            if (FQuit == 1)
                CloseBrowserAndExit(this);
            return;
        }
        WriteLog(QStringLiteral("Advance - IN"));
        const Command& step = FCommands[std::size_t(FCommandIndex)];
        const QString text = plat::TrimControl(ExpandTokens(step.text));
        switch (step.kind) {
        case ckUrl:
            WriteLog(QStringLiteral("Advance - URL=") + text);
            FStepWaiting = true;
            StartNetworkMonitor();
            FStepWaiting = true;
            NavigateTo(text);
            SetTimeout();
            break;
        case ckSleep:
            WriteLog(QStringLiteral("Advance - sleep=") + QString::number(step.value));
            if (step.value >= 1) {
                RunnerTimer->setInterval(step.value);
                RunnerTimer->setEnabled(true);
            } else {
                PostToMainWindow(WM_APP_ADVANCE);
            }
            break;
        case ckInclude:
            WriteLog(QStringLiteral("Advance - include=") + text);
            IncludeJS(text);
            SetTimeout();
            PostToMainWindow(WM_APP_ADVANCE);
            break;
        case ckCallJS:
            WriteLog(QStringLiteral("Advance - CallJS=") + text);
            EvalJS(g_CDPSocket, StrGSession1, text);
            SetTimeout();
            PostToMainWindow(WM_APP_ADVANCE);
            break;
        }
        WriteLog(QStringLiteral("Advance - OUT"));
    } catch (const plat::Exception& e) {
        // A failed step is logged and the script goes on with the next one.
        WriteLog(QStringLiteral("Advance - Error ") + e.message());
        FStepWaiting = false;
        WaitTimer->setEnabled(false);
        PostToMainWindow(WM_APP_ADVANCE);
    }
}

void TForm1::SetTimeout() {
    WriteLog(QStringLiteral("SetTimeout:") + QString::number(FTimeout));
    if (FTimeout > 0) {
        // Every wait gets its own full time-out: a running watchdog starts again.
        WaitTimer->setEnabled(false);
        WaitTimer->setInterval(FTimeout);
        WaitTimer->setEnabled(true);
    }
}
