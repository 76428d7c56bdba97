#include "browser/PageLoad.h"

#include "shell/Log.h"
#include "shell/MainWindow.h"
#include "shell/WindowMessageIds.h"

// The page snapshot and the request list follow in the page-load change; the waiting
// step is released already.
void OnLoadEventFired(TForm1* form) {
    if (form->FStepWaiting) {
        form->FStepWaiting = false;
        if (form->WaitTimer->enabled())
            form->WaitTimer->setEnabled(false);
        PostToMainWindow(WM_APP_ADVANCE);
    }
}
