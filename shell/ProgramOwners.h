#pragma once
// The owners of the program's state, built and wired in dependency order: the DevTools
// connection, the browser process, the token list, the network monitor, the frames and
// contexts, the page session, the capture queue, the browser session, the PDF commands, the message
// router, the desktop, the database connection, the one chat client, the compliance review and the SQL
// engine's chat call on it, the SQL script engine, the native commands, the bridge, the step runner, and
// the page generator once it is handed its controls. It needs no window: it is handed the window's side
// through small interfaces, the program folders and the settings, so tests build it with fakes.
// The owners are private: the window asks for what it does with them by name.
#include "bridge/PageBridge.h"
#include "browser/BrowserEvents.h"
#include "browser/BrowserProcess.h"
#include "browser/BrowserSession.h"
#include "browser/CaptureQueue.h"
#include "browser/DevToolsConnection.h"
#include "browser/MessageRouter.h"
#include "browser/NetworkMonitor.h"
#include "browser/PageFrames.h"
#include "browser/PageSession.h"
#include "chat/ChatCompletionClient.h"
#include "chat/ChatSettings.h"
#include "commands/NativeCommandInterpreter.h"
#include "core/ProgramFolders.h"
#include "core/ProgramSettings.h"
#include "core/TokenList.h"
#include "core/WaitingStep.h"
#include "generator/GeneratorRun.h"
#include "platform/desktop/Desktop.h"
#include "platform/events/WindowMessages.h"
#include "platform/mysql/MySqlConnection.h"
#include "review/ComplianceReview.h"
#include "review/PdfCommands.h"
#include "scripts/SqlChatCall.h"
#include "scripts/SqlScriptEngine.h"
#include "scripts/StepRunner.h"

#include <QString>
#include <memory>

namespace plat {
class QueuedMemo;
}
class QWidget;

// What the window shows of the browser layer's reports; the rest of them (page-script calls,
// page loads, step reports) the owners handle among themselves.
class BrowserView {
  public:
    virtual ~BrowserView() = default;
    // A line for the message memo (console output, bindings, the connection's start).
    virtual void ConsoleLine(const QString& line) = 0;
    // The same line from its two pieces, joined only where it is shown.
    virtual void ConsoleLine(QStringView label, const QString& text) = 0;
    // The text of the page that has just loaded (CR LF line ends).
    virtual void PageTextRead(const QString& text) = 0;
    // The reader thread lost the connection.
    virtual void ConnectionLost() = 0;
    // A navigation failed: the line that says where and why, kept in sight.
    virtual void NavigationFailed(const QString& line) = 0;
};

// The window's side that the owners are handed; the widgets may be null.
struct ProgramHosts {
    BrowserView& view;
    ReviewWindow& reviewWindow;
    SqlScriptHost& sqlHost;
    const void* window = nullptr;     // the identity the reader thread logs
    RequestGridView* grid = nullptr;  // the network monitor's rows
    plat::QueuedMemo* memo = nullptr; // the native commands' echo and "err"
    QWidget* mainWindow = nullptr;    // the window the native commands bring to the front
};

class ProgramOwners : private BrowserEvents, private WaitingStep {
  public:
    // chat: the section ChatGPT (the defaults when the settings file could not be read).
    ProgramOwners(const ProgramHosts& hosts, const ProgramFolders& folders, const ProgramSettings& settings,
                  const ChatSettings& chat);
    ~ProgramOwners() override;
    ProgramOwners(const ProgramOwners&) = delete;
    ProgramOwners& operator=(const ProgramOwners&) = delete;

    // The construction's steps on the owners; each throws plat::Exception for the caller's
    // construction step to log.
    // The token list, from token.txt when it exists; the list exists (empty) even when the
    // file cannot be read.
    void LoadTokenFile();
    // The command script of cmd.txt, when it exists; nothing runs before the session is ready.
    void LoadCommandScript();
    // Opens the database, when one is configured.
    void OpenDatabase(const DatabaseSettings& database);
    // The page generator on the window's controls, with the prompt's text and the budget of
    // the model's SQL.
    void BuildGenerator(const GeneratorControls& controls, const ChatSettings& chat,
                        const QString& promptText, const GeneratedSqlBudget& sqlBudget);

    // The navigation of the address field: logged, then opened as a URL step.
    void OpenAddress(const QString& url);
    // The network grid's columns and its empty rows, as the window's create handler sets them.
    void SetUpNetworkGrid();
    // The browser session's start when the window first shows: nothing when it runs already or
    // the program is ending; a start that failed is logged and fails the run (a termination
    // request that stopped it does not).
    void StartSession();
    // The compliance review of the last page's requests (the review button).
    void RunReview();
    // The filings report window (not owned; null when it goes) for the page generator.
    void SetReportWindow(TChatGPT* window);
    // A run with Quit 1 failed: the program ends with exit status 1.
    bool RunEndsFailed() const;
    // A handler waits for a DevTools reply further up the stack: its waits are ended and true is
    // returned, so the caller closes once they have returned.
    bool AbandonWaits();
    // The token list goes with the window's close.
    void ReleaseTokens();
    // What becomes of the captures still due when the browser closes.
    enum class PendingCaptures { Write, Drop };
    // The browser's shutdown, for every end of the program: the captures still due are written
    // (unless the display is gone), the browser is asked to close, the reader and the socket
    // are stopped. Each failure is swallowed, so every step runs. The browser's process comes
    // back closing, for the caller to end (it is ended when it does not end by itself).
    [[nodiscard]] ClosingBrowser CloseBrowser(PendingCaptures pending = PendingCaptures::Write);
    // The reader thread and the socket stop: nothing is left running when the owners go.
    void StopReader();
    // The owners' window messages: a step report and a DevTools message, else Dispatch.
    // A DevTools message's text is handed on to the router.
    void OnWindowMessage(plat::WindowMessageEvent& message);
    // The session's start and the runner's next step; other messages are left alone.
    void Dispatch(const plat::WindowMessageEvent& message);

  private:
    // The tests reach the owners through this one friend.
    friend class OwnersProbe;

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
    PdfCommands pdf;
    MessageRouter router;
    plat::desktop::Desktop desktop;
    plat::MySqlConnection SQLConnection;
    // The one chat-completion client that every chat call of the program shares (it keeps the
    // request headers of the run), the review and the SQL engine's chat call on it.
    ChatCompletionClient chat;
    ComplianceReview review;
    SqlChatCall sqlChat;
    SqlScriptEngine sql;
    NativeCommandInterpreter natives;
    PageBridge bridge;
    StepRunner steps;
    // The page generator; built once it is handed the window's controls.
    std::unique_ptr<GeneratorRun> generator;

    // What the browser layer reports: the window's part goes to the view.
    void ConsoleLine(const QString& line) override;
    void ConsoleLine(QStringView label, const QString& text) override;
    void BindingCalled(const QString& sessionId, QString payload, int callingContext) override;
    void PageLoaded() override;
    void PageTextRead(const QString& text) override;
    void StepReported() override;
    void ConnectionLost() override;
    void NavigationFailed(const QString& url, const QString& reason, const QString& loaderId) override;
    // The script step a page's review holds: the step runner's.
    void SetStepWaiting() override;
    void ReleaseStep() override;

    BrowserView& view_;
    // The loader whose failure was told last: its navigation's reply and its document's
    // request both report it, and it is told once.
    QString failedLoaderId_;
};
