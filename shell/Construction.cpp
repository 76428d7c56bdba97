// The main window's construction: folders, the day's log, every setting, the icon, the
// token list, the command script, the database, the prompt and the server binding.
#include "core/Globals.h"
#include "core/Log.h"
#include "core/TextFiles.h"
#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "shell/MainWindow.h"
#include "shell/Settings.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <algorithm>

namespace {

const QString kBrowser = QStringLiteral("Browser");
const QString kMail = QStringLiteral("Mail");

QString todayStamp() {
    return plat::FormatDateTime(QStringLiteral("yyyymmdd"), QDateTime::currentDateTime());
}

QStringList loadTokenFile(const QString& path) {
    return plat::SplitLines(plat::DecodeByBom(ReadFileBytesOrThrow(path)).text);
}

QString readPrompt(const QString& path) {
    if (!QFileInfo(path).isFile())
        throw plat::FileNotFoundError(
            QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(path));
    return ReadUtf8FileOrThrow(path);
}

// One construction step: a failure is logged (and written to standard error when the log
// file is not open, so it is seen somewhere) and the construction goes on.
template <typename Step> void runConstructionStep(Step&& step) {
    try {
        step();
    } catch (const plat::Exception& e) {
        const QString line = QStringLiteral("TForm1 - Error ") + e.message();
        WriteLog(line);
        if (!LogStreamOpen())
            WriteStandardError(line);
    }
}

} // namespace

void TForm1::construct() {
    // Every step runs, whatever failed before it: a failure is logged and the settings,
    // the icon, the tokens and the script are still there for the steps that need them.
    runConstructionStep([this] {
        // 1. The script runner's state (the browser session starts not ready).
        steps.RunnerTimer.setEnabled(false);
        steps.FCommandIndex = -1;
        steps.FStepWaiting = false;

        // 2. Folders.
        SetProgramFolders(plat::ProgramFolder());
        folders = ProgramFoldersOf(plat::ProgramFolder());
        natives.owners.folders = {g_ExeDir, g_IncludeDir, g_FormatDir};

        // 3. The folders the program writes to at once; failures are ignored here.
        plat::CreateDir(g_LogDir);
        plat::CreateDir(g_ChatLogDir);
        plat::CreateDir(g_IncludeDir);
    });

    // 4. The day's log file; construction lines always reach it.
    runConstructionStep([] {
        g_SaveLog = 1;
        OpenLogStream(g_LogDir + todayStamp() + QStringLiteral(".txt"));
    });

    // 5. and 6. Settings.
    runConstructionStep([this] {
        FIni = std::make_unique<plat::ProfileFile>(g_ExeDir + QStringLiteral("config.ini"));
        readSettings();
    });

    // The chat client, the review and the SQL engine on the settings just read.
    runConstructionStep([this] { buildReview(); });

    // 7. The section HTML, with its own reader.
    runConstructionStep([this] { LoadHtmlSettings(Html, g_ExeDir + QStringLiteral("config.ini")); });

    runConstructionStep([this] {
        // 8. Database and mail settings.
        FDbHostName = FIni->ReadString(QStringLiteral("database"), QStringLiteral("HostName"), QString());
        FDbDatabase = FIni->ReadString(QStringLiteral("database"), QStringLiteral("Database"), QString());
        FDbUserName = FIni->ReadString(QStringLiteral("database"), QStringLiteral("UserName"), QString());
        FDbPassword = FIni->ReadString(QStringLiteral("database"), QStringLiteral("Password"), QString());
        FMailAutoCheck = FIni->ReadString(kMail, QStringLiteral("AutoCheck"), QStringLiteral("0"));
    });

    runConstructionStep([this] {
        // 9. The dormant mail status.
        Timer2->setInterval(180000);
        Timer2->setEnabled(false);
        UpdateMailMonitorStatus();
    });

    runConstructionStep([this] {
        // 10. Mail account.
        FMailHost = FIni->ReadString(kMail, QStringLiteral("POPHost"), QString());
        FMailPort = FIni->ReadString(kMail, QStringLiteral("Port"), QString());
        FMailUser = FIni->ReadString(kMail, QStringLiteral("User"), QString());
        const QString pass = FIni->ReadString(kMail, QStringLiteral("Pass"), QString());
        DecryptSetting(pass, FMailPass, FEntropy);
    });

    // 11. Window size and place.
    runConstructionStep([this] { restoreWindowPlace(); });

    runConstructionStep([this] {
        // 12. The browser window's place (kept, nothing depends on it).
        BrowserTop = FIni->ReadInteger(kBrowser, QStringLiteral("Top"), 0);
        BrowserLeft = FIni->ReadInteger(kBrowser, QStringLiteral("Left"), 0);
        BrowserHeight = FIni->ReadInteger(kBrowser, QStringLiteral("Height"), 600);
        BrowserWidth = FIni->ReadInteger(kBrowser, QStringLiteral("Width"), 800);
    });

    // 13. and 14. The notification-area icon and its menu.
    runConstructionStep([this] { buildTrayIcon(); });

    // 15. The token list; it exists (empty) even when its file cannot be read.
    tokens.FTokens = std::make_unique<QStringList>();
    runConstructionStep([this] {
        const QString tokenFile = g_ExeDir + QStringLiteral("token.txt");
        if (QFileInfo::exists(tokenFile)) {
            tokens.FTokens->clear();
            *tokens.FTokens = loadTokenFile(tokenFile);
        }
    });

    // 16. The command script; nothing runs before the browser session is ready.
    runConstructionStep([this] {
        const QString cmdFile = g_ExeDir + QStringLiteral("cmd.txt");
        if (QFileInfo::exists(cmdFile))
            steps.LoadCmdFile(cmdFile);
    });

    // 17. The day's data log file.
    runConstructionStep([] { OpenDataLogStream(g_LogDir + todayStamp() + QStringLiteral("_data.txt")); });

    // 18. The database, when one is configured.
    runConstructionStep([this] {
        if (!FDbHostName.isEmpty()) {
            SQLConnection.SetParam(QStringLiteral("HostName"), FDbHostName);
            SQLConnection.SetParam(QStringLiteral("Database"), FDbDatabase);
            SQLConnection.SetParam(QStringLiteral("User_Name"), FDbUserName);
            SQLConnection.SetParam(QStringLiteral("Password"), FDbPassword);
            SQLConnection.Open();
        }
    });

    // 19. The generator's prompt.
    runConstructionStep([this] { PromptText = readPrompt(g_ExeDir + QStringLiteral("prompt1.txt")); });

    // 20. The HTTP server's binding; the server is never activated.
    runConstructionStep([this] {
        IdHTTPServer1.bindings.clear();
        IdHTTPServer1.bindings.append(HttpServerBinding{QString(), 8080});
    });
}

void TForm1::restoreWindowPlace() {
    const QString pos = QStringLiteral("Position");
    const bool placed =
        FIni->ValueExists(pos, QStringLiteral("Top")) && FIni->ValueExists(pos, QStringLiteral("Left"));
    QPoint at(FIni->ReadInteger(pos, QStringLiteral("Left"), 0),
              FIni->ReadInteger(pos, QStringLiteral("Top"), 0));
    // A saved size or place is fitted to the free area of its screen (the one it lies on, else
    // the primary one): a window larger than the screen cannot be painted, one outside it
    // cannot be reached.
    const QScreen* screen = placed ? QGuiApplication::screenAt(at) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QSize size(FIni->ReadInteger(pos, QStringLiteral("Width"), 1000),
               FIni->ReadInteger(pos, QStringLiteral("Height"), 800));
    if (area.isValid())
        size = size.boundedTo(area.size());
    resize(size);
    if (!area.isValid()) {
        if (placed)
            move(at);
        return;
    }
    if (placed) {
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    } else {
        at = area.topLeft() + QPoint((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
    move(at);
}

void TForm1::readSettings() {
    browser.FChromeExe = FIni->ReadString(kBrowser, QStringLiteral("ChromeExe"), QString());
    browser.FProfileDir = FIni->ReadString(kBrowser, QStringLiteral("ProfileDir"), QString());
    if (browser.FProfileDir.isEmpty())
        browser.FProfileDir = g_ExeDir + QStringLiteral("chrome_profile");
    FIni->ReadString(QStringLiteral("HTTPServer"), QStringLiteral("Bindings"), QStringLiteral("127.0.0.1"));
    FIni->ReadInteger(QStringLiteral("HTTPServer"), QStringLiteral("Port"), 8080);
    const QString apiKey = FIni->ReadString(QStringLiteral("ChatGPT"), QStringLiteral("apiKey"), QString());
    FModel = FIni->ReadString(QStringLiteral("ChatGPT"), QStringLiteral("model"), QString());
    FEntropy = FIni->ReadString(QStringLiteral("Protect"), QStringLiteral("Entropy"),
                                QString::fromLatin1(kDefaultEntropy));
    DecryptSetting(apiKey, FApiKey, FEntropy);
    browser.FCdpPort = FIni->ReadInteger(kBrowser, QStringLiteral("Port"), 9222);
    steps.FTimeout = FIni->ReadInteger(kBrowser, QStringLiteral("Timeout"), 0);
    browser.FShowBrowserWindow = FIni->ReadInteger(kBrowser, QStringLiteral("ShowBrowserWindow"), 1);
    FShowDevTools = FIni->ReadInteger(kBrowser, QStringLiteral("ShowDevTools"), 0);
    steps.FDefaultSleep = FIni->ReadInteger(kBrowser, QStringLiteral("DefaultSleep"), 0);
    g_SaveLog = FIni->ReadInteger(kBrowser, QStringLiteral("SaveLog"), 0);
    steps.FQuit = FIni->ReadInteger(kBrowser, QStringLiteral("Quit"), 0);
    FUserAgent = FIni->ReadString(kBrowser, QStringLiteral("UserAgent"), FUserAgent);
    // A settings file that cannot be written is logged; the settings after it are still read.
    runConstructionStep([this] {
        if (!FIni->ValueExists(kBrowser, QStringLiteral("UserAgent")))
            FIni->WriteString(kBrowser, QStringLiteral("UserAgent"), FUserAgent);
    });
    page.FLoadEndJS = FIni->ReadString(kBrowser, QStringLiteral("LoadEndJS"), QString());
    frames.SetConfiguredBridgeOrigins(FIni->ReadString(kBrowser, QStringLiteral("BridgeOrigins"), QString()));
}

void TForm1::buildReview() {
    // Without a settings file the defaults serve (the key is then empty and the review says so).
    chat = std::make_unique<ChatCompletionClient>(FIni ? ReadChatSettings(*FIni) : ChatSettings(), FApiKey,
                                                  [](const QString& line) { WriteLog(line); });
    review = std::make_unique<ComplianceReview>(reviewWindow, *chat, g_ExeDir, FModel);
    bridge.review = review.get();
    sqlChat = std::make_unique<SqlChatCall>(*chat, tokens, sqlHost, FModel);
    sql = std::make_unique<SqlScriptEngine>(SQLConnection, tokens, sqlHost, *sqlChat);
    natives.owners.executeSql = [this](const QString& script) { return sql->ExecuteSQL(script); };
}

void TForm1::buildTrayIcon() {
    FTrayIcon = new plat::TrayIcon(this);
    FTrayIcon->setVisible(false);
    FTrayIcon->setHint(QStringLiteral("Tavrolind - 実行中（ダブルクリックで表示）"));
    FTrayIcon->onDoubleClick = [this] { TrayIconDblClick(); };
    try {
        FTrayIcon->setIcon(QIcon(QApplication::windowIcon()));
    } catch (...) {
        // A missing picture leaves the icon blank; the construction goes on.
    }
    FTrayShowItem = FTrayIcon->addMenuItem(QStringLiteral("表示"), [this] { TrayShowClick(); });
    FTrayIcon->addMenuItem(QStringLiteral("-"));
    FTrayExitItem = FTrayIcon->addMenuItem(QStringLiteral("終了"), [this] { TrayExitClick(); });
    FTrayIcon->setVisible(true);
}
