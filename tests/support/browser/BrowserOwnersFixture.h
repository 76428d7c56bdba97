#pragma once
// The browser's owners (the DevTools connection, the browser process, the token list, the network
// monitor, the frames, the page session, the capture queue, the browser session and the message
// router) in a temporary program folder, built and wired as the composition builds them, with a
// small stand-in for the window: the message memo, the page-text memo, the network grid and a
// receiver of the posted window messages. What the browser reports for the levels above goes to
// hooks a test of those levels sets.
#include "browser/BrowserEvents.h"
#include "browser/BrowserProcess.h"
#include "browser/BrowserSession.h"
#include "browser/CaptureQueue.h"
#include "browser/DevToolsConnection.h"
#include "browser/MessageRouter.h"
#include "browser/NetworkMonitor.h"
#include "browser/PageFrames.h"
#include "browser/PageSession.h"
#include "core/ProgramFolders.h"
#include "core/ProgramSettings.h"
#include "core/TokenList.h"
#include "platform/events/WindowMessages.h"
#include "platform/ui/QueuedMemo.h"
#include "tests/support/browser/FakeRequestGrid.h"
#include "tests/support/core/ProgramFolderFixture.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <memory>

class TargetWatch;

namespace testsupport {

// config.ini for a headless test browser on a port it picks itself (extraConfig: more lines for
// the section Browser), and prompt1.txt.
void WriteBrowserConfig(const TempDir& dir, const QByteArray& extraConfig = {});

// Handles window messages until the condition holds or the time passes.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 15000);

// A step of the construction: its failure is logged as the window logs it.
void RunConstructionStep(const std::function<void()>& step);
// The program's folders made, the day's log opened and the settings of config.ini read, as the
// window's construction does.
ProgramSettings StartProgramFolder(const ProgramFolders& folders);
// The day's data log opened.
void OpenDataLog(const ProgramFolders& folders);

// The window's side: its widgets, and the posted window messages handed to onMessage.
class BrowserWindow : public QObject {
  public:
    BrowserWindow();
    ~BrowserWindow() override;

    QWidget* mainWindow; // what the native commands bring to the front
    QPlainTextEdit* Memo1;
    plat::QueuedMemo* Memo1Lines; // read through Text(), which holds every line appended so far
    QPlainTextEdit* Memo2;
    // The network grid the owners write: the fake, unless a level above hands its own.
    FakeRequestGrid fakeGrid;
    RequestGridView* grid = &fakeGrid;

    // A posted WM_CLOSE arrived (what closes the window); onClose runs then.
    bool closeAsked = false;
    std::function<void()> onClose;
    // Every other window message.
    std::function<void(plat::WindowMessageEvent&)> onMessage;

    // What the window shows of the browser's reports.
    void ShowConsoleLine(const QString& line);
    void ShowConsoleLine(QStringView label, const QString& text);
    void ShowPageText(const QString& text);
    void ShowConnectionLost();

  protected:
    bool event(QEvent* e) override;
};

class BrowserOwners : private BrowserEvents {
  public:
    BrowserOwners(BrowserWindow& window, const ProgramFolders& folders, const ProgramSettings& settings);
    ~BrowserOwners() override;
    BrowserOwners(const BrowserOwners&) = delete;
    BrowserOwners& operator=(const BrowserOwners&) = delete;

    // The router built again to tell watch of the target events (the PDF viewer of the level
    // above); nullptr for none.
    void WatchTargets(TargetWatch* watch);
    // A DevTools message goes to the router and the session's start is run; every other message
    // goes to onMessage.
    void OnWindowMessage(plat::WindowMessageEvent& message);

    const ProgramFolders folders;
    const ProgramSettings settings;

    DevToolsConnection cdp;
    BrowserProcess browser;
    TokenList tokens;
    NetworkMonitor network;
    PageFrames frames;
    PageSession page;
    CaptureQueue captures;
    BrowserSession browserSession;
    std::unique_ptr<MessageRouter> router;

    // What the levels above take of the browser's reports; unset, a report is dropped.
    std::function<void(const QString& sessionId, QString payload, int callingContext)> onBindingCalled;
    std::function<void(bool handled)> onPageLoaded; // with what the page session made of the load
    std::function<void()> onStepReported;
    std::function<void(const QString& url, const QString& reason, const QString& loaderId)>
        onNavigationFailed;
    std::function<void(plat::WindowMessageEvent&)> onMessage;

  private:
    void ConsoleLine(const QString& line) override;
    void ConsoleLine(QStringView label, const QString& text) override;
    void BindingCalled(const QString& sessionId, QString payload, int callingContext) override;
    void PageLoaded() override;
    void PageTextRead(const QString& text) override;
    void StepReported() override;
    void ConnectionLost() override;
    void NavigationFailed(const QString& url, const QString& reason, const QString& loaderId) override;

    BrowserWindow& window_;
};

class BrowserOwnersFixture : public ProgramFolderFixture {
  public:
    BrowserOwnersFixture() = default;
    ~BrowserOwnersFixture();

    // Builds the owners in dir from its config.ini, with an empty token list; the grid is set
    // up as the window's create handler sets it up.
    BrowserOwners* build(bool setUpGrid = true);
    // What the window's close does to the browser's owners: the captures asked for are written,
    // the browser is asked to close, the reader and the socket end, the browser ends and the
    // log closes.
    void close();
    void destroy();

    std::unique_ptr<BrowserWindow> window = std::make_unique<BrowserWindow>();

  private:
    std::unique_ptr<BrowserOwners> owners_;
};

} // namespace testsupport
