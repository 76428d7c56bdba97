#include "scripts/StepRunner.h"

#include "browser/Session.h"
#include "shell/Log.h"

void TForm1::Advance() {
    if (StrGSession1.isEmpty()) {
        WriteLog(QStringLiteral("Advance - no CDP session"));
        return;
    }
    if (FStepWaiting)
        return;
}

void TForm1::SetTimeout() {
    WriteLog(QStringLiteral("SetTimeout:") + QString::number(FTimeout));
    if (FTimeout > 0) {
        WaitTimer->setInterval(FTimeout);
        WaitTimer->setEnabled(true);
    }
}

void TForm1::RunnerTimerTimer() {
    RunnerTimer->setEnabled(false);
}

void TForm1::WaitTimerTimer() {
    WaitTimer->setEnabled(false);
}
