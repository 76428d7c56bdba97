#include "shell/ProgramOwners.h"

#include "core/Log.h"
#include "core/TextFiles.h"
#include "core/WindowMessageIds.h"
#include "platform/process/Termination.h"
#include "platform/text/Text.h"
#include "platform/ui/BusyCursor.h"

#include <QFileInfo>

namespace {

BrowserLaunchSettings launchSettings(const ProgramSettings& s) {
    return {s.chromeExe, s.profileDir, s.cdpPort, s.showBrowserWindow};
}

QStringList loadTokenLines(const QString& path) {
    return plat::SplitLines(plat::DecodeByBom(ReadFileBytesOrThrow(path)).text);
}

} // namespace

ProgramOwners::ProgramOwners(const ProgramHosts& hosts, const ProgramFolders& programFolders,
                             const ProgramSettings& programSettings, const ChatSettings& chatSettings)
    : folders(programFolders), settings(programSettings), cdp(hosts.window),
      browser(launchSettings(settings)), network(hosts.grid), frames(cdp, settings.bridgeOrigins),
      page(cdp, frames, tokens, network, *this, folders, PageSettings{settings.loadEndJS}),
      captures(cdp, page, folders), browserSession(cdp, browser, page, captures, *this), pdf(cdp, page),
      router(cdp, frames, page, network, captures, *this, &pdf.viewer),
      chat(
          chatSettings, settings.apiKey, [](const QString& line) { WriteLog(line); },
          plat::TerminationRequested, kChatUserAgent, plat::RunBlockingCall),
      review(hosts.reviewWindow, chat, tokens, *this, folders.exe, folders.chatLog, settings.model),
      sqlChat(chat, tokens, hosts.sqlHost, settings.model),
      sql(SQLConnection, tokens, hosts.sqlHost, sqlChat),
      natives(NativeCommandOwners{&page, &cdp, &tokens, hosts.memo, &desktop, hosts.mainWindow,
                                  [this](const QString& script) { return sql.ExecuteSQL(script); }, folders}),
      bridge(BridgeOwners{cdp, page, frames, browserSession, captures, browser, tokens, natives, pdf, folders,
                          &review}),
      steps(cdp, page, browserSession, tokens, network,
            StepSettings{settings.defaultSleep, settings.timeout, settings.quit}),
      view_(hosts.view) {}

ProgramOwners::~ProgramOwners() = default;

void ProgramOwners::LoadTokenFile() {
    // The list is created even when token.txt does not exist, so FTokens is then an empty list and
    // not null. A file that exists but cannot be read throws from here.
    tokens.FTokens = std::make_unique<QStringList>();
    const QString tokenFile = folders.exe + QStringLiteral("token.txt");
    if (QFileInfo::exists(tokenFile)) {
        tokens.FTokens->clear();
        *tokens.FTokens = loadTokenLines(tokenFile);
    }
}

void ProgramOwners::LoadCommandScript() {
    const QString cmdFile = folders.exe + QStringLiteral("cmd.txt");
    // Without cmd.txt no commands are loaded and the steps stay as they were.
    if (QFileInfo::exists(cmdFile))
        steps.LoadCmdFile(cmdFile);
}

void ProgramOwners::OpenDatabase(const DatabaseSettings& database) {
    if (database.hostName.isEmpty())
        return;
    SQLConnection.SetParam(QStringLiteral("HostName"), database.hostName);
    SQLConnection.SetParam(QStringLiteral("Database"), database.database);
    SQLConnection.SetParam(QStringLiteral("User_Name"), database.userName);
    SQLConnection.SetParam(QStringLiteral("Password"), database.password);
    // A termination request ends the connect at once: it must not hold the start for the
    // server's time-out.
    SQLConnection.Open(plat::TerminationDescriptor());
}

void ProgramOwners::BuildGenerator(const GeneratorControls& controls, const ChatSettings& chatSettings,
                                   const QString& promptText, const GeneratedSqlBudget& sqlBudget) {
    GeneratorSettings generatorSettings;
    generatorSettings.apiKey = settings.apiKey;
    generatorSettings.model = settings.model;
    generatorSettings.chat = chatSettings;
    generatorSettings.promptText = promptText;
    generatorSettings.folders = {folders.exe, folders.tmp, folders.wwwFmt};
    generatorSettings.sqlBudget = sqlBudget;
    // generator is null until this has run, so code that may come earlier has to test it. A second
    // call would replace the generator and destroy the earlier one.
    generator = std::make_unique<GeneratorRun>(controls, std::move(generatorSettings));
}

ClosingBrowser ProgramOwners::CloseBrowser(PendingCaptures pending) {
    return browserSession.CloseForExit(pending == PendingCaptures::Write);
}

// Starts the same step a script uses to open a page, so the address field and the script share one
// path.
void ProgramOwners::OpenAddress(const QString& url) {
    WriteLog(QStringLiteral("Go - URL=") + url);
    steps.OpenUrlStep(url);
}

void ProgramOwners::SetUpNetworkGrid() {
    network.SetupNetworkGrid();
    network.ResetNetworkGrid();
}

void ProgramOwners::StartSession() {
    // The program is ending: no browser is started for it.
    if (browserSession.FCdpReady() || plat::TerminationRequested())
        return;
    // A start that the termination request stopped is no failed run: the close follows.
    if (!browserSession.InitCDPOnce() && !plat::TerminationRequested()) {
        WriteLog(QStringLiteral("CDP初期化に失敗しました。ログを確認してください。"));
        steps.RunFailed(QStringLiteral("the browser session did not start"));
    }
}

void ProgramOwners::RunReview() {
    review.BtnRecv1Click();
}

void ProgramOwners::SetReportWindow(TChatGPT* window) {
    if (generator)
        generator->SetReportWindow(window);
}

bool ProgramOwners::RunEndsFailed() const {
    return steps.RunEndsFailed();
}

bool ProgramOwners::AbandonWaits() {
    if (cdp.ActiveWaits() == 0)
        return false;
    cdp.AbandonWaits();
    return true;
}

void ProgramOwners::ReleaseTokens() {
    tokens.FTokens.reset();
}

void ProgramOwners::StopReader() {
    cdp.Disconnect();
}

void ProgramOwners::OnWindowMessage(plat::WindowMessageEvent& message) {
    switch (message.msg) {
    case WM_APP_STEP_DONE:
        WriteLog(QStringLiteral("WndProc:WM_APP_STEP_DONE"));
        // A posted step-done message releases the step with true, whereas StepReported releases it
        // with the default argument.
        steps.ReleaseStep(true);
        return;
    case WM_CDPMSG:
        WriteLog(QStringLiteral("WndProc:WM_CDPMSG"));
        // The text is moved out, so the event's own text must not be used after this call.
        router.OnCDPMessage(message.wParam, std::move(message.text));
        return;
    default:
        Dispatch(message);
    }
}

// Takes the messages OnWindowMessage does not handle itself; an unknown one is ignored without a
// log line.
void ProgramOwners::Dispatch(const plat::WindowMessageEvent& message) {
    switch (message.msg) {
    case WM_APP_INITCDP:
        browserSession.InitCDPOnce();
        break;
    case WM_APP_ADVANCE:
        steps.Advance();
        break;
    default:
        break;
    }
}

void ProgramOwners::ConsoleLine(const QString& line) {
    view_.ConsoleLine(line);
}

void ProgramOwners::ConsoleLine(QStringView label, const QString& text) {
    view_.ConsoleLine(label, text);
}

void ProgramOwners::BindingCalled(const QString& sessionId, QString payload, int callingContext) {
    // The payload is taken by value and moved on, which spares a copy of what may be a long text.
    bridge.OnBindingCalled(sessionId, std::move(payload), callingContext);
}

void ProgramOwners::PageLoaded() {
    // The page handles the load event first, and its result is what the steps receive; the nested
    // call fixes that order.
    steps.OnPageLoaded(page.OnLoadEventFired());
}

void ProgramOwners::PageTextRead(const QString& text) {
    view_.PageTextRead(text);
}

void ProgramOwners::StepReported() {
    // Lets the waiting step go on directly, without a posted window message.
    steps.ReleaseStep();
}

void ProgramOwners::ConnectionLost() {
    view_.ConnectionLost();
}

void ProgramOwners::NavigationFailed(const QString& url, const QString& reason, const QString& loaderId) {
    if (!loaderId.isEmpty()) {
        if (loaderId == failedLoaderId_)
            return;
        failedLoaderId_ = loaderId;
    }
    view_.NavigationFailed(steps.NavigationFailed(url, reason));
}

void ProgramOwners::SetStepWaiting() {
    steps.FStepWaiting = true;
}

void ProgramOwners::ReleaseStep() {
    steps.ReleaseStep();
}
