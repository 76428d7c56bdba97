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

namespace {

QString todayStamp() {
    return plat::FormatDateTime(QStringLiteral("yyyymmdd"), QDateTime::currentDateTime());
}

// A step of the construction: its failure is logged as the window logs it.
void runStep(const std::function<void()>& step) {
    try {
        step();
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("TForm1 - Error ") + e.message());
    }
}

} // namespace

TestWindow::TestWindow()
    : mainWindow(new QWidget), Memo1(new QPlainTextEdit(mainWindow)), Memo2(new QPlainTextEdit(mainWindow)),
      Memo10(new QPlainTextEdit(mainWindow)), StringDBGrid1(new QTableWidget(mainWindow)),
      ProgressBar1(new QProgressBar(mainWindow)), BtnRecv1(new QPushButton(mainWindow)) {
    Memo1->setMaximumBlockCount(kMemoMaxLines);
    Memo1Lines = new plat::QueuedMemo(Memo1);
    requestGrid = std::make_unique<RequestGridTable>(StringDBGrid1);
    plat::MessageTarget::Set(this);
}

TestWindow::~TestWindow() {
    plat::MessageTarget::Clear(this);
    requestGrid.reset();
    delete mainWindow;
}

bool TestWindow::event(QEvent* e) {
    if (e->type() != plat::WindowMessageEvent::eventType())
        return QObject::event(e);
    auto& message = *static_cast<plat::WindowMessageEvent*>(e);
    if (message.msg == WM_CLOSE) {
        closeAsked = true;
        if (onClose)
            onClose();
    } else if (owners) {
        owners->OnWindowMessage(message);
    }
    return true;
}

void TestWindow::ConsoleLine(const QString& line) {
    Memo1Lines->Append(MemoLine(line));
}
void TestWindow::ConsoleLine(QStringView label, const QString& text) {
    Memo1Lines->Append(MemoLine({label, text}));
}
void TestWindow::PageTextRead(const QString& text) {
    Memo2->setPlainText(text);
}
void TestWindow::ConnectionLost() {
    Memo1Lines->Append(QStringLiteral("[CDP] disconnected"));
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
    plat::CreateDir(folders.log);
    plat::CreateDir(folders.chatLog);
    plat::CreateDir(folders.include);
    g_SaveLog = 1;
    OpenLogStream(folders.log + todayStamp() + QStringLiteral(".txt"));
    plat::ProfileFile ini(folders.exe + QStringLiteral("config.ini"));
    ProgramSettings settings;
    runStep([&] {
        ReadProgramSettings(ini, folders, settings);
        g_SaveLog = settings.saveLog;
        runStep([&] { WriteMissingUserAgent(ini, settings); });
    });
    TestWindow& w = *window;
    owners_ = std::make_unique<ProgramOwners>(
        ProgramHosts{w, w, w, &w, w.requestGrid.get(), w.Memo1Lines, w.mainWindow}, folders, settings,
        ReadChatSettings(ini));
    w.owners = owners_.get();
    w.chatLogFolder = folders.chatLog;
    runStep([&] { owners_->LoadTokenFile(); });
    runStep([&] { owners_->LoadCommandScript(); });
    runStep([&] { OpenDataLogStream(folders.log + todayStamp() + QStringLiteral("_data.txt")); });
    runStep([&] { owners_->OpenDatabase(ReadDatabaseSettings(ini)); });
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
