#pragma once
// The main window: the owner of almost all of the program's state. Its methods are
// defined in the folders of the subsystems that own them.
#include "platform/ini/ProfileFile.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/process/ChildProcess.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TrayIcon.h"
#include "platform/ui/WindowMessages.h"
#include "scripts/Command.h"
#include "shell/DormantComponents.h"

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

class TForm1 : public QMainWindow {
  public:
    explicit TForm1(QWidget* owner = nullptr);
    ~TForm1() override;

    // Window events.
    void FormCreate();
    void FormShow();
    void FormClose();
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

    // Token list.
    QString SetToken(const QString& name, const QString& value);
    QString GetToken(const QString& name);
    void PageProducer1HTMLTag(const QString& tagName, QString& replaceText);
    // The text with every "<#name>" tag replaced, followed by CR LF.
    QString ExpandTokens(const QString& text);

    // Script evaluation in the page.
    void ExecJS(const QString& script);
    void IncludeJS(const QString& name);
    QString execScript(const QString& name); // an include script in the page; empty, or why not

    // Navigation and the page-load watchdog.
    void Button1Click();
    void StartNetworkMonitor();
    // Sends the page to the URL (the navigation of a URL step and of the address field).
    void NavigateTo(const QString& url);

    // Page load.
    void OnLoadEventFired();
    struct PageSnapshot {
        QString Url, Title, Html, Text;
    };
    PageSnapshot CaptureCurrentPageSnapshot();

    // Page and browser actions.
    void SaveToPDF(const QString& path);
    void SaveToPNG(const QString& path);
    void DownloadFile(const QString& url, const QString& path);
    bool RunProgram(const QString& exe, const QString& args);
    void ShowDevTools();

    // Helpers that belong to the window.
    QString ReadTextFile(const QString& path);
    QString GetDelimitedField(const QString& text, const QString& delimiter, int n);

    // Mail status.
    void UpdateMailMonitorStatus();
    void Timer2Timer();

    // Script runner.
    void LoadCmdFile(const QString& path);
    void AddCommand(CommandList& list, const Command& step, int defaultSleep);
    void Advance();
    void SetTimeout();
    void RunnerTimerTimer();
    void WaitTimerTimer();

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

    plat::Timer* RunnerTimer = nullptr;
    plat::Timer* WaitTimer = nullptr;
    plat::Timer* Timer2 = nullptr;
    plat::MySqlConnection SQLConnection;
    HttpServerComponent IdHTTPServer1;
    Pop3Component IdPOP31;

    // The object's own fields.
    CommandList FCommands;
    int FCommandIndex = -1;
    QString FScriptDir;
    bool FCdpReady = false;
    int FChatHeadersSet = 0;
    std::unique_ptr<plat::ProfileFile> FIni;
    std::unique_ptr<QStringList> FTokens;
    QString FDbHostName, FDbDatabase, FDbUserName, FDbPassword;
    QString FMailHost, FMailPort, FMailUser, FMailPass, FMailAutoCheck;
    QString FApiKey;
    QString FModel;
    QString FChromeExe, FProfileDir;
    int FCdpPort = 0;
    QString FUserAgent;
    int FShowDevTools = 0;
    int FDefaultSleep = 0;
    int FTimeout = 0;
    int FQuit = 0;
    QString FLoadEndJS;
    plat::TrayIcon* FTrayIcon = nullptr;
    QAction* FTrayShowItem = nullptr;
    QAction* FTrayExitItem = nullptr;
    int FShowBrowserWindow = 0;
    std::unique_ptr<plat::ChildProcess> FChromeProcess; // the launched browser
    bool FStepWaiting = false;
    // True while a navigation resets the page to about:blank: that page's own load ends
    // no wait, and no step starts meanwhile.
    bool FMonitorResetting = false;
    int FLoadEvents = 0; // page loads handled so far
    QString FEntropy;    // associated data of the protected settings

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
    void buildTrayIcon();

    std::unique_ptr<Ui::MainWindow> ui_;
    bool closing_ = false;
    bool closed_ = false;
};

// The one main window; set before its constructor body runs.
extern TForm1* Form1;

// Posts a window message to the main window from any thread.
bool PostToMainWindow(unsigned msg, quintptr wParam = 0, qintptr lParam = 0, QString text = {});
