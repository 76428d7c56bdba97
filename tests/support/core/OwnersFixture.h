#pragma once
// The program's owners (ProgramOwners) in a temporary program folder, built as the window's
// construction builds them from its config.ini, token.txt and cmd.txt, with a small stand-in
// for the window's side: real widgets for the memos, the grid, the progress bar and the review
// button, and a receiver of the posted window messages.
#include "review/ReviewWindow.h"
#include "scripts/SqlScriptHost.h"
#include "shell/ProgramOwners.h"
#include "tests/support/browser/BrowserOwnersFixture.h"
#include "tests/support/core/ProgramFolderFixture.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <memory>

namespace testsupport {

class TestWindow : public BrowserWindow, public BrowserView, public ReviewWindow, public SqlScriptHost {
  public:
    TestWindow();

    QPlainTextEdit* Memo10;
    QProgressBar* ProgressBar1;
    QPushButton* BtnRecv1;

    ProgramOwners* owners = nullptr;
    QString chatLogFolder;

    // BrowserView
    void ConsoleLine(const QString& line) override;
    void ConsoleLine(QStringView label, const QString& text) override;
    void PageTextRead(const QString& text) override;
    void ConnectionLost() override;
    // ReviewWindow and SqlScriptHost
    void WriteLogLine(const QString& text) override;
    void SetToken(const QString& name, const QString& value) override;
    void SaveChatGPTLog(const QString& prefix, const QString& text) override;
    void SetMemo2Text(const QString& text) override;
    void ClearMemo10() override;
    void AddMemo10Line(const QString& line) override;
    void SetProgressRange(int minimum, int maximum) override;
    void SetProgressPosition(int position) override;
    void SetReviewButtonEnabled(bool enabled) override;
    void SetBusyCursor(bool busy) override;
    void ProcessMessages() override;
    plat::DialogResult ShowDialog(const QString& text, plat::DialogButtons buttons) override;
    void SetStepWaiting() override;
    void ReleaseStep() override;
    void SetMemo1Text(const QString& text) override;
    bool Released() const override { return released; }
    bool released = false;
};

class OwnersFixture : public ProgramFolderFixture {
  public:
    OwnersFixture() = default;
    ~OwnersFixture();

    // Builds the owners in dir from its files; the grid is set up as the window's create
    // handler sets it up.
    ProgramOwners* build(bool setUpGrid = true);
    // What the window's close does to the owners: the captures asked for are written, the
    // browser is asked to close, the reader and the socket end, the browser ends and the log
    // closes.
    void close();
    void destroy();

    std::unique_ptr<TestWindow> window = std::make_unique<TestWindow>();

  private:
    std::unique_ptr<ProgramOwners> owners_;
};

} // namespace testsupport
