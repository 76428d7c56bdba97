// The main window's message procedure: DevTools messages and step reports first,
// everything else through the message map.
#include "scripts/StepRunner.h"
#include "shell/Log.h"
#include "shell/MainWindow.h"
#include "shell/WindowMessageIds.h"

#include <QPlainTextEdit>

void TForm1::WndProc(plat::WindowMessageEvent& message) {
    switch (message.msg) {
    case WM_CDPMSG:
        if (message.wParam == 1)
            Memo1->appendPlainText(QStringLiteral("[CDP] disconnected"));
        return;
    case WM_APP_STEP_DONE:
        WriteLog(QStringLiteral("WndProc:WM_APP_STEP_DONE"));
        FStepWaiting = false;
        Advance();
        return;
    case WM_CLOSE:
        close();
        return;
    default:
        Dispatch(message);
    }
}
