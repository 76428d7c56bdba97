#include "tests/support/browser/BrowserOwnersFixture.h"

#include "core/Globals.h"
#include "core/Log.h"
#include "core/MemoLines.h"
#include "core/WindowMessageIds.h"
#include "platform/files/Files.h"
#include "platform/ini/ProfileFile.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace testsupport {

namespace {

QString todayStamp() {
    return plat::FormatDateTime(QStringLiteral("yyyymmdd"), QDateTime::currentDateTime());
}

BrowserLaunchSettings launchSettings(const ProgramSettings& s) {
    return {s.chromeExe, s.profileDir, s.cdpPort, s.showBrowserWindow};
}

} // namespace

void WriteBrowserConfig(const TempDir& dir, const QByteArray& extraConfig) {
    // The first of two equal keys counts, so extra lines come first. With Port=0 the browser
    // takes a free port itself and announces it: no other test can take it in between.
    const QByteArray config = "[Browser]\r\n" + extraConfig +
                              "ChromeExe=" MORVEXA_SOURCE_DIR "/tests/support/chromium-test\r\n"
                              "ShowBrowserWindow=0\r\nSaveLog=1\r\nUserAgent=\r\nPort=0\r\nProfileDir=" +
                              dir.file("profile").toUtf8() + "\r\n";
    dir.write("config.ini", config);
    dir.write("prompt1.txt", "p");
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    // A test's condition may change with no event to wake the wait (a fake server's thread,
    // a file the browser writes): it is looked at again every 10 ms as well.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (condition())
            return true;
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        if (plat::ProcessEventsUntil(condition, int(qMin<qint64>(10, left))))
            return true;
    }
}

void RunConstructionStep(const std::function<void()>& step) {
    try {
        step();
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("TForm1 - Error ") + e.message());
    }
}

ProgramSettings StartProgramFolder(const ProgramFolders& folders) {
    plat::CreateDir(folders.log);
    plat::CreateDir(folders.chatLog);
    plat::CreateDir(folders.include);
    g_SaveLog = 1;
    OpenLogStream(folders.log + todayStamp() + QStringLiteral(".txt"));
    plat::ProfileFile ini(folders.exe + QStringLiteral("config.ini"));
    ProgramSettings settings;
    RunConstructionStep([&] {
        ReadProgramSettings(ini, folders, settings);
        g_SaveLog = settings.saveLog;
        RunConstructionStep([&] { WriteMissingUserAgent(ini, settings); });
    });
    return settings;
}

void OpenDataLog(const ProgramFolders& folders) {
    RunConstructionStep([&] { OpenDataLogStream(folders.log + todayStamp() + QStringLiteral("_data.txt")); });
}

BrowserWindow::BrowserWindow()
    : mainWindow(new QWidget), Memo1(new QPlainTextEdit(mainWindow)), Memo2(new QPlainTextEdit(mainWindow)) {
    Memo1->setMaximumBlockCount(kMemoMaxLines);
    Memo1Lines = new plat::QueuedMemo(Memo1);
    plat::MessageTarget::Set(this);
}

BrowserWindow::~BrowserWindow() {
    plat::MessageTarget::Clear(this);
    delete mainWindow;
}

bool BrowserWindow::event(QEvent* e) {
    if (e->type() != plat::WindowMessageEvent::eventType())
        return QObject::event(e);
    auto& message = *static_cast<plat::WindowMessageEvent*>(e);
    if (message.msg == WM_CLOSE) {
        closeAsked = true;
        if (onClose)
            onClose();
    } else if (onMessage) {
        onMessage(message);
    }
    return true;
}

void BrowserWindow::ShowConsoleLine(const QString& line) {
    Memo1Lines->Append(MemoLine(line));
}
void BrowserWindow::ShowConsoleLine(QStringView label, const QString& text) {
    Memo1Lines->Append(MemoLine({label, text}));
}
void BrowserWindow::ShowPageText(const QString& text) {
    Memo2->setPlainText(text);
}
void BrowserWindow::ShowConnectionLost() {
    Memo1Lines->Append(QStringLiteral("[CDP] disconnected"));
}

BrowserOwners::BrowserOwners(BrowserWindow& window, const ProgramFolders& programFolders,
                             const ProgramSettings& programSettings)
    : folders(programFolders), settings(programSettings), cdp(&window), browser(launchSettings(settings)),
      network(window.grid), frames(cdp, settings.bridgeOrigins),
      page(cdp, frames, tokens, network, *this, folders, PageSettings{settings.loadEndJS}),
      captures(cdp, page, folders), browserSession(cdp, browser, page, captures, *this), window_(window) {
    WatchTargets(nullptr);
}

BrowserOwners::~BrowserOwners() = default;

void BrowserOwners::WatchTargets(TargetWatch* watch) {
    BrowserEvents& events = *this;
    router = std::make_unique<MessageRouter>(cdp, frames, page, network, captures, events, watch);
}

void BrowserOwners::OnWindowMessage(plat::WindowMessageEvent& message) {
    if (message.msg == WM_CDPMSG) {
        WriteLog(QStringLiteral("WndProc:WM_CDPMSG"));
        router->OnCDPMessage(message.wParam, std::move(message.text));
    } else if (message.msg == WM_APP_INITCDP) {
        browserSession.InitCDPOnce();
    } else if (onMessage) {
        onMessage(message);
    }
}

void BrowserOwners::ConsoleLine(const QString& line) {
    window_.ShowConsoleLine(line);
}
void BrowserOwners::ConsoleLine(QStringView label, const QString& text) {
    window_.ShowConsoleLine(label, text);
}
void BrowserOwners::BindingCalled(const QString& sessionId, QString payload, int callingContext) {
    if (onBindingCalled)
        onBindingCalled(sessionId, std::move(payload), callingContext);
}
void BrowserOwners::PageLoaded() {
    const bool handled = page.OnLoadEventFired();
    if (onPageLoaded)
        onPageLoaded(handled);
}
void BrowserOwners::PageTextRead(const QString& text) {
    window_.ShowPageText(text);
}
void BrowserOwners::StepReported() {
    if (onStepReported)
        onStepReported();
}
void BrowserOwners::ConnectionLost() {
    window_.ShowConnectionLost();
}

void BrowserOwners::NavigationFailed(const QString& url, const QString& reason, const QString& loaderId) {
    if (onNavigationFailed)
        onNavigationFailed(url, reason, loaderId);
}

BrowserOwnersFixture::~BrowserOwnersFixture() {
    destroy();
}

BrowserOwners* BrowserOwnersFixture::build(bool setUpGrid) {
    destroy();
    const ProgramFolders folders = ProgramFoldersOf(dir.path());
    const ProgramSettings settings = StartProgramFolder(folders);
    owners_ = std::make_unique<BrowserOwners>(*window, folders, settings);
    owners_->tokens.FTokens = std::make_unique<QStringList>();
    OpenDataLog(folders);
    window->onMessage = [owners = owners_.get()](plat::WindowMessageEvent& m) { owners->OnWindowMessage(m); };
    if (setUpGrid) {
        owners_->network.SetupNetworkGrid();
        owners_->network.ResetNetworkGrid();
    }
    return owners_.get();
}

void BrowserOwnersFixture::close() {
    if (!owners_)
        return;
    owners_->browserSession.CloseForExit(true).End();
    CloseLogStream();
}

void BrowserOwnersFixture::destroy() {
    if (owners_)
        owners_->cdp.Disconnect();
    window->onMessage = nullptr;
    owners_.reset();
    CloseLogStream();
    CloseDataLogStream();
}

} // namespace testsupport
