#pragma once
// The command-script step runner: one step per call, moved on by window messages, page
// loads and its two timers. A step that waits (a URL, a page script's step) is released
// by its page load, its report, or the watchdog.
#include "platform/ui/Timer.h"
#include "scripts/Command.h"

#include <QString>

class BrowserSession;
class DevToolsConnection;
class NetworkMonitor;
class PageSession;
class TokenList;

// The settings of the section Browser the runner uses.
struct StepSettings {
    int defaultSleep = 0;
    int timeout = 0;
    int quit = 0;
};

class StepRunner {
  public:
    StepRunner(DevToolsConnection& connection, PageSession& page, BrowserSession& session, TokenList& tokens,
               NetworkMonitor& network, const StepSettings& settings = {});

    CommandList FCommands;
    int FCommandIndex = -1;
    QString FScriptDir;
    bool FStepWaiting = false;
    // True while a navigation resets the page to about:blank: that page's own load ends
    // no wait, and no step starts meanwhile.
    bool FMonitorResetting = false;
    int FLoadEvents = 0; // page loads handled so far

    // The settings it is handed.
    int FDefaultSleep = 0;   // a sleep after every other step, when at least 1
    int FTimeout = 0;        // the watchdog of a waiting step; 0: none
    int FQuit = 0;           // 1: the program ends after the last step
    bool FRunFailed = false; // a run with Quit 1 failed: the program ends with exit status 1
    // A navigation of a run with Quit 1 failed: the run goes on and ends with exit status 1.
    bool FNavigationFailed = false;

    plat::Timer RunnerTimer{nullptr, 1000, false}; // the sleep step
    plat::Timer WaitTimer{nullptr, 1000, false};   // the watchdog

    // Reads the script file into the command list; a failure is logged and leaves it empty.
    void LoadCmdFile(const QString& path);
    void AddCommand(CommandList& list, const Command& step, int defaultSleep);

    void Advance();
    void SetTimeout();
    // Resets the page to about:blank (its load taken here), clears the request list and
    // grid, and switches the network events on.
    void StartNetworkMonitor();
    // A URL step and the address field: the network monitor, the navigation, the watchdog.
    void OpenUrlStep(const QString& url);
    // Ends the wait of the current step and lets the runner go on: at once (advanceNow) or
    // through a posted WM_APP_ADVANCE.
    void ReleaseStep(bool advanceNow = false);
    // A page load ended: when its handling succeeded it releases the waiting step, unless
    // it is the blank page of a navigation's reset; when the handling failed, the step
    // keeps waiting and the run has failed.
    void OnPageLoaded(bool handled = true);
    // A step, a page load's handling or the browser's start failed. With Quit 1 nobody
    // watches the run: the reason goes to the log and to standard error and the program
    // closes in order with exit status 1. Otherwise the runner stands where it is.
    void RunFailed(const QString& reason);
    // A navigation could not load its page: logged, and with Quit 1 also written to standard
    // error and remembered for the exit status. The script goes on (the error page's load
    // ends the wait). Returns the line.
    QString NavigationFailed(const QString& url, const QString& reason);
    // Whether the program's exit status says the run failed.
    bool RunEndsFailed() const { return FRunFailed || FNavigationFailed; }

    void RunnerTimerTimer();
    void WaitTimerTimer();

  private:
    DevToolsConnection& cdp_;
    PageSession& page_;
    BrowserSession& session_;
    TokenList& tokens_;
    NetworkMonitor& network_;
};
