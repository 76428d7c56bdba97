#pragma once
// The main window: its widgets, its event handlers and the settings it reads. It builds
// the owners of the program's state (the DevTools connection, the browser process, the
// token list, the page session, the network monitor, the capture queue, the message
// router, the PDF commands, the bridge, the step runner, the chat client and the compliance
// review), wires them together and hears from them through BrowserEvents, ReviewWindow and
// posted window messages. Nothing below shell/ includes it.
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
#include "commands/NativeCommandInterpreter.h"
#include "core/ProgramFolders.h"
#include "core/TokenList.h"
#include "platform/ini/ProfileFile.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TrayIcon.h"
#include "platform/ui/WindowMessages.h"
#include "review/ComplianceReview.h"
#include "review/PdfCommands.h"
#include "scripts/SqlChatCall.h"
#include "scripts/SqlScriptEngine.h"
#include "scripts/StepRunner.h"
#include "shell/DormantComponents.h"
#include "shell/FormReviewWindow.h"
#include "shell/FormSqlHost.h"
#include "shell/Settings.h"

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

class TForm1 : public QMainWindow, public BrowserEvents {
  public:
    explicit TForm1(QWidget* owner = nullptr);
    ~TForm1() override;

    // Window events.
    void FormCreate();
    void FormShow();
    void FormClose();
    // The display went away and the display layer is about to end the process: the browser
    // is asked to close and then ended, the reader stopped and the log closed, each bounded.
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

    // What the browser layer reports.
    void ConsoleLine(const QString& line) override;
    void ConsoleLine(QStringView label, const QString& text) override;
    void BindingCalled(const QString& sessionId, const QString& payload, int callingContext) override;
    void PageLoaded() override;
    void PageTextRead(const QString& text) override;
    void StepReported() override;
    void ConnectionLost() override;

    // Components of the layout.
    QStatusBar* StatusBar1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BtnRecv1 = nullptr;
    QPushButton* BtnRecv2 = nullptr;
    QLabel* Label1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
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

    plat::Timer* Timer2 = nullptr;
    plat::MySqlConnection SQLConnection;
    HttpServerComponent IdHTTPServer1;
    Pop3Component IdPOP31;

    // The program folders the owners below are handed; filled by the construction, before
    // any owner reads them.
    ProgramFolders folders;
    // The owners the window composes, in the order they are built.
    DevToolsConnection cdp{this};
    BrowserProcess browser;
    TokenList tokens;
    NetworkMonitor network;
    PageFrames frames{cdp};
    PageSession page{cdp, frames, tokens, network, *this, folders};
    CaptureQueue captures{cdp, page, folders};
    BrowserSession browserSession{cdp, browser, page, captures, *this};
    MessageRouter router{cdp, frames, page, network, captures, *this};
    plat::desktop::Desktop desktop;
    // The memo and the folders join once they exist.
    NativeCommandInterpreter natives{NativeCommandOwners{&page, &cdp, &tokens, nullptr, &desktop, this}};
    PdfCommands pdf{cdp, page};
    PageBridge bridge{
        BridgeOwners{cdp, page, frames, browserSession, captures, browser, tokens, natives, pdf, folders}};
    StepRunner steps{cdp, page, browserSession, tokens, network};
    FormReviewWindow reviewWindow{*this};
    // Built once the settings are read: the one chat-completion client that every chat call
    // of the program shares (it keeps the request headers of the run), and the review on it.
    std::unique_ptr<ChatCompletionClient> chat;
    std::unique_ptr<ComplianceReview> review;
    // The SQL script engine on the database connection, its chat call on the same client.
    FormSqlHost sqlHost{*this};
    std::unique_ptr<SqlChatCall> sqlChat;
    std::unique_ptr<SqlScriptEngine> sql;
    TChatGPT* FReportWindow = nullptr; // the filings report window, not owned
    // The page generator on the generator controls, built once the settings are read.
    std::unique_ptr<GeneratorRun> generator;

    // The window's own fields and the settings it reads.
    std::unique_ptr<plat::ProfileFile> FIni;
    QString FDbHostName, FDbDatabase, FDbUserName, FDbPassword;
    QString FMailHost, FMailPort, FMailUser, FMailPass, FMailAutoCheck;
    QString FApiKey;
    QString FModel;
    QString FUserAgent;
    int FShowDevTools = 0;
    plat::TrayIcon* FTrayIcon = nullptr;
    QAction* FTrayShowItem = nullptr;
    QAction* FTrayExitItem = nullptr;
    QAction* FReportWindowAction = nullptr; // Ctrl+Shift+F
    QAction* FGeneratorAction = nullptr;    // Ctrl+Shift+G, checked while the controls show
    QString FEntropy;                       // associated data of the protected settings
    QString PromptText;                     // the text of prompt1.txt
    HtmlSettings Html;                      // the section HTML of config.ini
    // Top, Left, Height and Width of the section Browser (kept, nothing depends on them).
    int BrowserTop = 0, BrowserLeft = 0, BrowserHeight = 0, BrowserWidth = 0;
    // The dormant mail monitor's status.
    bool FMailMonitoring = false;
    QDateTime FMailLastRun, FMailNextRun;

  protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void construct();
    void bindComponents();
    void layoutPanel1();
    void readSettings();
    // The chat client from the section ChatGPT and the key, the review, the bridge's hold on it,
    // and the SQL script engine with its chat call on the same client.
    void buildReview();
    void restoreWindowPlace();
    void buildTrayIcon();
    void buildGenerator();
    void buildShortcuts();
    void applyGeneratorControls(bool shown);

    std::unique_ptr<Ui::MainWindow> ui_;
    bool closing_ = false;
    bool closed_ = false;
    bool shownOnce_ = false;
};

// The one main window; set before its constructor body runs.
extern TForm1* Form1;
