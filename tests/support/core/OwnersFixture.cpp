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
    : Memo10(new QPlainTextEdit(mainWindow)), ProgressBar1(new QProgressBar(mainWindow)),
      BtnRecv1(new QPushButton(mainWindow)) {
    onMessage = [this](plat::WindowMessageEvent& message) {
        if (owners)
            owners->OnWindowMessage(message);
    };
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
void TestWindow::WriteLogLine(const QString& text) {
    WriteLog(text);
}
void TestWindow::SetToken(const QString& name, const QString& value) {
    owners->tokens.SetToken(name, value);
}
void TestWindow::SaveChatGPTLog(const QString& prefix, const QString& text) {
    SaveChatLogFile(chatLogFolder, prefix, text);
}
void TestWindow::SetMemo2Text(const QString& text) {
    Memo2->setPlainText(text);
}
void TestWindow::ClearMemo10() {
    Memo10->clear();
}
void TestWindow::AddMemo10Line(const QString& line) {
    Memo10->appendPlainText(line);
}
void TestWindow::SetProgressRange(int minimum, int maximum) {
    ProgressBar1->setRange(minimum, maximum);
}
void TestWindow::SetProgressPosition(int position) {
    ProgressBar1->setValue(position);
}
void TestWindow::SetReviewButtonEnabled(bool enabled) {
    BtnRecv1->setEnabled(enabled);
}
void TestWindow::SetBusyCursor(bool) {}
void TestWindow::ProcessMessages() {
    plat::ProcessMessages();
}
plat::DialogResult TestWindow::ShowDialog(const QString& text, plat::DialogButtons buttons) {
    return plat::ShowMessageDialog(mainWindow, QApplication::applicationName(), text, buttons);
}
void TestWindow::SetStepWaiting() {
    owners->steps.FStepWaiting = true;
}
void TestWindow::ReleaseStep() {
    owners->steps.ReleaseStep();
}
void TestWindow::SetMemo1Text(const QString& text) {
    Memo1Lines->SetText(text);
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
        ProgramHosts{w, w, w, &w, w.StringDBGrid1, w.Memo1Lines, w.mainWindow}, folders, settings,
        ReadChatSettings(ini));
    w.owners = owners_.get();
    w.chatLogFolder = folders.chatLog;
    RunConstructionStep([&] { owners_->LoadTokenFile(); });
    RunConstructionStep([&] { owners_->LoadCommandScript(); });
    OpenDataLog(folders);
    RunConstructionStep([&] { owners_->OpenDatabase(ReadDatabaseSettings(ini)); });
    if (setUpGrid) {
        owners_->network.SetupNetworkGrid();
        owners_->network.ResetNetworkGrid();
    }
    return owners_.get();
}

void OwnersFixture::close() {
    if (!owners_)
        return;
    owners_->CloseBrowser().End();
    CloseLogStream();
}

void OwnersFixture::destroy() {
    if (owners_) {
        owners_->cdp.StopReaderThread();
        owners_->cdp.CloseDevToolsSocket();
    }
    window->released = true;
    owners_.reset();
    window->owners = nullptr;
    window->released = false;
    CloseLogStream();
    CloseDataLogStream();
}

} // namespace testsupport
