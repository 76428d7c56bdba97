#pragma once
// The step runner on the browser's owners, wired as the composition wires it: page loads, step
// reports and the runner's own window messages go to it.
#include "core/Log.h"
#include "core/WindowMessageIds.h"
#include "scripts/StepRunner.h"
#include "tests/support/browser/BrowserOwnersFixture.h"

#include <QFileInfo>

namespace scriptstest {

struct StepsOnBrowser {
    explicit StepsOnBrowser(testsupport::BrowserOwners& owners)
        : owners_(owners),
          steps(owners.cdp, owners.page, owners.browserSession, owners.tokens, owners.network,
                StepSettings{owners.settings.defaultSleep, owners.settings.timeout, owners.settings.quit}) {
        owners.onPageLoaded = [this](bool handled) { steps.OnPageLoaded(handled); };
        owners.onStepReported = [this] { steps.ReleaseStep(); };
        owners.onMessage = [this](plat::WindowMessageEvent& message) {
            if (message.msg == WM_APP_STEP_DONE) {
                WriteLog(QStringLiteral("WndProc:WM_APP_STEP_DONE"));
                steps.ReleaseStep(true);
            } else if (message.msg == WM_APP_ADVANCE) {
                steps.Advance();
            }
        };
        const QString cmdFile = owners.folders.exe + QStringLiteral("cmd.txt");
        if (QFileInfo::exists(cmdFile))
            steps.LoadCmdFile(cmdFile);
    }
    ~StepsOnBrowser() {
        owners_.onPageLoaded = nullptr;
        owners_.onStepReported = nullptr;
        owners_.onMessage = nullptr;
    }
    StepsOnBrowser(const StepsOnBrowser&) = delete;
    StepsOnBrowser& operator=(const StepsOnBrowser&) = delete;

  private:
    testsupport::BrowserOwners& owners_;

  public:
    StepRunner steps;
};

} // namespace scriptstest
