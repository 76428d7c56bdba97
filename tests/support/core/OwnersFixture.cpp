#include "tests/support/core/OwnersFixture.h"

#include "core/ChatLogFile.h"
#include "core/Globals.h"
#include "core/Log.h"
#include "core/MemoLines.h"
#include "core/WindowMessageIds.h"
#include "platform/files/Files.h"
#include "platform/ini/ProfileFile.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "platform/ui/MessageDialog.h"

#include <QApplication>
#include <QDateTime>

namespace testsupport {

TestWindow::TestWindow()
    : StringDBGrid1(new QTableWidget(mainWindow)),
      requestGrid(std::make_unique<RequestGridTable>(StringDBGrid1)) {
    grid = requestGrid.get();
    onMessage = [this](plat::WindowMessageEvent& message) {
        if (owners)
            owners->OnWindowMessage(message);
    };
    const auto log = [](const QString& text) { WriteLog(text); };
    const auto saveChatLog = [this](const QString& prefix, const QString& text) {
        SaveChatLogFile(chatLogFolder, prefix, text);
    };
    reviewWindow.onLogLine = log;
    reviewWindow.onPump = [] { plat::ProcessMessages(); };
    reviewWindow.showDialog = [this](const QString& text, plat::DialogButtons buttons) {
        return plat::ShowMessageDialog(mainWindow, QApplication::applicationName(), text, buttons);
    };
    sqlHost.onLogLine = log;
    sqlHost.onMemo = [this](const QString& text) { Memo1Lines->SetText(text); };
    sqlHost.onPump = [] { plat::ProcessMessages(); };
    sqlHost.saveChatLog = saveChatLog;
}

TestWindow::~TestWindow() {
    grid = &fakeGrid;
    requestGrid.reset();
}

void TestWindow::ConsoleLine(const QString& line) {
    ShowConsoleLine(line);
}
void TestWindow::ConsoleLine(QStringView label, const QString& text) {
    ShowConsoleLine(label, text);
}
void TestWindow::PageTextRead(const QString& text) {
    ShowPageText(text);
}
void TestWindow::ConnectionLost() {
    ShowConnectionLost();
}

OwnersFixture::~OwnersFixture() {
    destroy();
}

ProgramOwners* OwnersFixture::build(bool setUpGrid) {
    destroy();
    const ProgramFolders folders = ProgramFoldersOf(dir.path());
    const ProgramSettings settings = StartProgramFolder(folders);
    const plat::ProfileFile ini(folders.exe + QStringLiteral("config.ini"));
    TestWindow& w = *window;
    owners_ = std::make_unique<ProgramOwners>(
        ProgramHosts{w, w.reviewWindow, w.sqlHost, &w, w.grid, w.Memo1Lines, w.mainWindow}, folders, settings,
        ReadChatSettings(ini));
    w.owners = owners_.get();
    w.chatLogFolder = folders.chatLog;
    RunConstructionStep([&] { owners_->LoadTokenFile(); });
    RunConstructionStep([&] { owners_->LoadCommandScript(); });
    OpenDataLog(folders);
    RunConstructionStep([&] { owners_->OpenDatabase(ReadDatabaseSettings(ini)); });
    if (setUpGrid) {
        owners_->SetUpNetworkGrid();
    }
    return owners_.get();
}

void OwnersFixture::close() {
    if (!owners_)
        return;
    // The browser is ended before the log closes, so lines written during the close still find it
    // open.
    owners_->CloseBrowser().End();
    CloseLogStream();
}

void OwnersFixture::destroy() {
    if (owners_)
        owners_->StopReader();
    window->sqlHost.released = true;
    owners_.reset();
    window->owners = nullptr;
    window->sqlHost.released = false;
    CloseLogStream();
    CloseDataLogStream();
}

} // namespace testsupport
