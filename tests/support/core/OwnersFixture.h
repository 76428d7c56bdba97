#pragma once
// The program's owners (ProgramOwners) in a temporary program folder, built as the window's
// construction builds them from its config.ini, token.txt and cmd.txt, with a small stand-in
// for the window's side: real widgets for the memos, the grid, the progress bar and the review
// button, and a receiver of the posted window messages.
#include "shell/ProgramOwners.h"
#include "shell/RequestGridTable.h"
#include "tests/support/browser/BrowserOwnersFixture.h"
#include "tests/support/core/ProgramFolderFixture.h"
#include "tests/support/review/RecordingReviewWindow.h"
#include "tests/support/scripts/RecordingSqlHost.h"

#include <QTableWidget>
#include <memory>

namespace testsupport {

class TestWindow : public BrowserWindow, public BrowserView {
  public:
    TestWindow();
    ~TestWindow() override;

    // The grid as the window has it: its table, written through the window's view of it.
    QTableWidget* StringDBGrid1;
    std::unique_ptr<RequestGridTable> requestGrid;

    ProgramOwners* owners = nullptr;
    QString chatLogFolder;
    // The review's and the SQL engine's side of the window, handed on to the program's log, the
    // message box, the SQL engine's chat log files and the memo.
    RecordingReviewWindow reviewWindow;
    RecordingHost sqlHost;

    // BrowserView
    void ConsoleLine(const QString& line) override;
    void ConsoleLine(QStringView label, const QString& text) override;
    void PageTextRead(const QString& text) override;
    void ConnectionLost() override;
    void NavigationFailed(const QString& line) override { navigationFailures << line; }
    QStringList navigationFailures; // what the window would show, in order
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
