#pragma once
// The main window: its widgets, its event handlers and the settings it reads. It builds
// the owners of the program's state (the DevTools connection, the browser process, the
// token list, the page session, the network monitor, the capture queue, the message
// router, the bridge and the step runner), wires them together and hears from them
// through BrowserEvents and posted window messages. Nothing below shell/ includes it.
#include "bridge/PageBridge.h"
#include "browser/BrowserEvents.h"
#include "browser/BrowserProcess.h"
#include "browser/CaptureQueue.h"
#include "browser/DevToolsConnection.h"
#include "browser/MessageRouter.h"
#include "browser/NetworkMonitor.h"
#include "browser/PageSession.h"
#include "platform/ini/ProfileFile.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TrayIcon.h"
#include "platform/ui/WindowMessages.h"
#include "scripts/StepRunner.h"
#include "shell/DormantComponents.h"
#include "shell/Settings.h"
#include "shell/TokenList.h"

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
    void SaveChatGPTLog(const QString& prefix, const QString& text);

    // Navigation from the address field.
    void Button1Click();

    // Helpers that belong to the window.
    QString ReadTextFile(const QString& path);
    QString GetDelimitedField(const QString& text, const QString& delimiter, int n);

    // Mail status.
    void UpdateMailMonitorStatus();
    void Timer2Timer();

    // What the browser layer reports.
    void ConsoleLine(const QString& line) override;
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

    // The owners the window composes, in the order they are built.
    DevToolsConnection cdp{this};
    BrowserProcess browser;
    TokenList tokens;
    NetworkMonitor network;
    PageSession page{cdp, browser, tokens, network, *this};
    CaptureQueue captures{cdp, page};
    MessageRouter router{cdp, page, network, captures, *this};
    PageBridge bridge{BridgeOwners{cdp, page, captures, browser, tokens}};
    StepRunner steps{cdp, page, tokens, network};
    TChatGPT* FReportWindow = nullptr; // the filings report window, not owned

    // The window's own fields and the settings it reads.
    int FChatHeadersSet = 0;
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
    QString FEntropy;   // associated data of the protected settings
    QString PromptText; // the text of prompt1.txt
    QString ImagePath;  // the generator's chosen picture
    HtmlSettings Html;  // the section HTML of config.ini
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
    void restoreWindowPlace();
    void buildTrayIcon();

    std::unique_ptr<Ui::MainWindow> ui_;
    bool closing_ = false;
    bool closed_ = false;
};

// The one main window; set before its constructor body runs.
extern TForm1* Form1;
