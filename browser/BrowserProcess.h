#pragma once
// The browser the program launches: its program, profile, debugging port and window
// flag, the child process and its window.
#include "browser/ClosingBrowser.h"
#include "platform/desktop/Desktop.h"
#include "platform/process/ChildProcess.h"

#include <QString>
#include <memory>

// The settings of the section Browser the launch uses.
struct BrowserLaunchSettings {
    QString chromeExe;
    QString profileDir;
    int cdpPort = 0;
    int showBrowserWindow = 0;
};

class BrowserProcess {
  public:
    BrowserProcess() = default;
    explicit BrowserProcess(const BrowserLaunchSettings& settings)
        : FChromeExe(settings.chromeExe), FProfileDir(settings.profileDir), FCdpPort(settings.cdpPort),
          FShowBrowserWindow(settings.showBrowserWindow) {}

    QString FChromeExe;  // the setting; empty: the first known browser on PATH
    QString FProfileDir; // the profile folder
    int FCdpPort = 0;    // the debugging port
    int FShowBrowserWindow = 0;

    std::unique_ptr<plat::ChildProcess> FChromeProcess; // the launched browser
    quint32 ChromePid = 0;                              // its process id; 0 while none runs
    plat::desktop::WindowId hChromeWnd = 0;             // its main window as ShowDevTools last found it

    // Starts the browser; false with the system's message in error.
    bool LaunchChrome(QString* error);
    // The DevTools address the launched browser announces, within ms; empty text when it
    // ends or stays silent first, or when the termination request comes.
    QString WaitForAnnouncedUrl(int ms);
    // When the launched browser has ended (waited for up to ms): "it ended", with the last line
    // of its standard error; empty text while it runs.
    QString EndedReason(int ms);
    // Forgets the process (ended at once when it still runs).
    void Forget();
    // The launched browser, asked to close, handed to whoever ends it; none is held here
    // afterwards.
    ClosingBrowser HandOver();
    // Ends the launched browser process (after it had a moment to close by itself).
    void EndBrowserProcess();
    // Brings the browser's window to the front and presses F12 in it.
    void ShowDevTools();
};
