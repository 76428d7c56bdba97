#pragma once
// The main window: its widgets, its event handlers and the settings that are its own. It
// reads the settings, builds the owners of the program's state (ProgramOwners) and hands them
// its side: what the browser layer reports (BrowserView), the review's window
// (FormReviewWindow), the SQL engine's host (FormSqlHost) and the widgets they write to. It
// hears from them through those and through posted window messages. Nothing below shell/
// includes it.
#include "core/HtmlSettings.h"
#include "core/ProgramFolders.h"
#include "core/ProgramSettings.h"
#include "platform/events/WindowMessages.h"
#include "platform/ini/ProfileFile.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TrayIcon.h"
#include "shell/DormantComponents.h"
#include "shell/FormReviewWindow.h"
#include "shell/FormSqlHost.h"
#include "shell/ProgramOwners.h"
#include "shell/RequestGridTable.h"

#include <QDateTime>
#include <QMainWindow>
#include <QStringList>
#include <memory>

namespace Ui {
class MainWindow;
}
class QLineEdit;
class QPushButton;
class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QStatusBar;
class QProgressBar;
class QFrame;
class QSplitter;
class QComboBox;
class QRadioButton;
class QAction;
class TChatGPT;
class GeneratorRun;
namespace plat {
class QueuedMemo;
}

class TForm1 : public QMainWindow, private BrowserView {
  public:
    // The window's close leaves the browser's process, asked to close, in closingBrowser,
    // which outlives the window: whoever holds it ends it and closes the log after that.
    explicit TForm1(ClosingBrowser& closingBrowser, QWidget* owner = nullptr);
    ~TForm1() override;

    // Window events.
    void FormCreate();
    void FormShow();
    void FormClose();
    // The display went away and the display layer is about to end the process: the browser
    // is asked to close and then ended (the one the close left too), the reader stopped and
    // the log closed, each bounded.
    void DisplayLost(const QString& why);
    void Dispatch(plat::WindowMessageEvent& message);
    void WndProc(plat::WindowMessageEvent& message);

    // Notification-area icon.
    void TrayIconDblClick();
    void TrayShowClick();
    void TrayExitClick();
    void RestoreMainWindow();
    void BtnRecv2Click();

    // Log.
    void FormLog(const QString& text);
    void WriteLogLine(const QString& text);
    // True once the window has closed: its owners are released.
    bool IsClosed() const { return closed_; }
    void SaveChatGPTLog(const QString& prefix, const QString& text);

    // Navigation from the address field.
    void Button1Click();
    // The review button: the compliance review of the last page's requests. A file error of
    // the review escapes once the window is reset.
    void BtnRecv1Click();

    // The filings report window with its own settings and the chat-completion service's from
    // the window's settings file; handed to the window (which brings it on screen) and the page
    // generator.
    std::unique_ptr<TChatGPT> BuildReportWindow();
    // Hands the filings report window (not owned; null when it goes) to the window and the
    // page generator.
    void SetReportWindow(TChatGPT* window);

    // What a person opens from the window: Ctrl+Shift+F brings the filings report window on
    // screen and to the front; Ctrl+Shift+G shows or hides the page generator's controls in a
    // taller top bar. [Filings] ShowWindow and [Generator] ShowControls ask for them at start.
    void ShowReportWindow();
    void ShowGeneratorControls(bool shown);
    bool GeneratorControlsShown() const;

    // Helpers that belong to the window.
    QString ReadTextFile(const QString& path);
    QString GetDelimitedField(const QString& text, const QString& delimiter, int n);

    // Mail status.
    void UpdateMailMonitorStatus();
    void Timer2Timer();

    // The notification-area icon; null before the construction made it.
    const plat::TrayIcon* TrayIcon() const { return FTrayIcon; }
    // A run with Quit 1 failed: the program ends with exit status 1.
    bool RunFailed() const;

    // Components of the layout.
    QStatusBar* StatusBar1 = nullptr;
    QLabel* NavigationFailure = nullptr; // the last failed navigation, at the status bar's right
    QFrame* Panel1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BtnRecv1 = nullptr;
    QPushButton* BtnRecv2 = nullptr;
    QLabel* Label1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    plat::QueuedMemo* Memo1Lines = nullptr; // Memo1's lines, appended once the events in hand are handled
    QPlainTextEdit* Memo2 = nullptr;
    QTableWidget* StringDBGrid1 = nullptr;
    QPlainTextEdit* Memo10 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QLineEdit* EditHost = nullptr;
    QLineEdit* EditPort = nullptr;
    QLineEdit* EditUser = nullptr;
    QLineEdit* EditPass = nullptr;
    // The page generator's controls.
    QLineEdit* Edit2 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QFrame* Panel2 = nullptr;
    QTableWidget* StringGrid1 = nullptr;

  protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    // The one way in for the tests of the window.
    friend class WindowProbe;

    // The construction's steps, in their order.
    void construct();
    void makeFolders();
    void openDayLog();
    void readSettings();
    void readWindowSettings();
    void readMailAccount();
    void loadStartFiles();
    void bindComponents();
    void layoutPanel1();
    void restoreWindowPlace();
    // Writes Top, Left, Width and Height to the section Position; nothing without a settings
    // file. Throws plat::IniWriteError when the file cannot be written.
    void saveWindowPosition();
    void buildTrayIcon();
    void buildGenerator();
    void buildShortcuts();
    void applyGeneratorControls(bool shown);

    // What the browser layer reports for the window to show.
    void ConsoleLine(const QString& line) override;
    void ConsoleLine(QStringView label, const QString& text) override;
    void PageTextRead(const QString& text) override;
    void ConnectionLost() override;
    void NavigationFailed(const QString& line) override;

    plat::Timer* Timer2 = nullptr;
    HttpServerComponent IdHTTPServer1;
    Pop3Component IdPOP31;

    FormReviewWindow reviewWindow{*this};
    FormSqlHost sqlHost{*this};
    // The program folders and the settings the owners are handed, then the owners, built once
    // the settings are read.
    ProgramFolders folders_;
    ProgramSettings settings_;
    DatabaseSettings database_;
    std::unique_ptr<RequestGridTable> requestGrid_; // StringDBGrid1 as the owners write it
    std::unique_ptr<ProgramOwners> owners_;
    ClosingBrowser& closingBrowser_;   // where the close leaves the browser's process
    TChatGPT* FReportWindow = nullptr; // the filings report window, not owned

    // The window's own fields and the settings it reads.
    std::unique_ptr<plat::ProfileFile> FIni;
    QString FMailHost, FMailPort, FMailUser, FMailPass, FMailAutoCheck;
    plat::TrayIcon* FTrayIcon = nullptr;
    QAction* FTrayShowItem = nullptr;
    QAction* FTrayExitItem = nullptr;
    QAction* FReportWindowAction = nullptr; // Ctrl+Shift+F
    QAction* FGeneratorAction = nullptr;    // Ctrl+Shift+G, checked while the controls show
    QString PromptText;                     // the text of prompt1.txt
    HtmlSettings Html;                      // the section HTML of config.ini
    // Top, Left, Height and Width of the section Browser (kept, nothing depends on them).
    int BrowserTop = 0, BrowserLeft = 0, BrowserHeight = 0, BrowserWidth = 0;
    // The dormant mail monitor's status.
    bool FMailMonitoring = false;
    QDateTime FMailLastRun, FMailNextRun;

    std::unique_ptr<Ui::MainWindow> ui_;
    bool closing_ = false;
    bool closed_ = false;
    bool shownOnce_ = false;
};
