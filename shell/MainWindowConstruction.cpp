// The main window's construction: folders, the day's log, every setting, the icon, the
// token list, the command script, the database, the prompt and the server binding.
#include "chat/ChatSettings.h"
#include "core/Globals.h"
#include "core/Log.h"
#include "core/ProtectedSettings.h"
#include "core/TextFiles.h"
#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "shell/Entry.h"
#include "shell/MainWindow.h"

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

} // namespace

QString DayLogPath(const ProgramFolders& folders) {
    return folders.log + todayStamp() + QStringLiteral(".txt");
}

namespace {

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
    runConstructionStep([this] { makeFolders(); });
    // The day's log file; construction lines always reach it.
    runConstructionStep([this] { openDayLog(); });
    readSettings();
    readWindowSettings();
    // The notification-area icon and its menu.
    runConstructionStep([this] { buildTrayIcon(); });
    loadStartFiles();
    // The HTTP server's binding; the server is never activated.
    runConstructionStep([this] {
        IdHTTPServer1.bindings.clear();
        IdHTTPServer1.bindings.append(HttpServerBinding{QString(), 8080});
    });
}

void TForm1::makeFolders() {
    folders_ = ProgramFoldersOf(plat::ProgramFolder());
    // The folders the program writes to at once; failures are ignored here.
    plat::CreateDir(folders_.log);
    plat::CreateDir(folders_.chatLog);
    plat::CreateDir(folders_.include);
}

void TForm1::openDayLog() {
    g_SaveLog = 1;
    OpenLogStream(DayLogPath(folders_));
}

void TForm1::readSettings() {
    runConstructionStep([this] {
        FIni = std::make_unique<plat::ProfileFile>(folders_.exe + QStringLiteral("config.ini"));
        ReadProgramSettings(*FIni, folders_, settings_);
        // From here on the log's file follows SaveLog.
        g_SaveLog = settings_.saveLog;
        // A settings file that cannot be written is reported; the construction goes on.
        runConstructionStep([this] { WriteMissingUserAgent(*FIni, settings_); });
    });

    // The owners on the settings just read (without a settings file the defaults serve: the
    // key is then empty and the review says so).
    requestGrid_ = std::make_unique<RequestGridTable>(StringDBGrid1);
    owners_ = std::make_unique<ProgramOwners>(
        ProgramHosts{*this, reviewWindow, sqlHost, this, requestGrid_.get(), Memo1Lines, this}, folders_,
        settings_, FIni ? ReadChatSettings(*FIni) : ChatSettings());
}

void TForm1::readWindowSettings() {
    // The section HTML, with its own reader.
    runConstructionStep([this] { LoadHtmlSettings(Html, folders_.exe + QStringLiteral("config.ini")); });
    runConstructionStep([this] {
        database_ = ReadDatabaseSettings(*FIni);
        FMailAutoCheck = FIni->ReadString(kMail, QStringLiteral("AutoCheck"), QStringLiteral("0"));
    });
    // The dormant mail status.
    runConstructionStep([this] {
        Timer2->setInterval(180000);
        Timer2->setEnabled(false);
        UpdateMailMonitorStatus();
    });
    runConstructionStep([this] { readMailAccount(); });
    runConstructionStep([this] { restoreWindowPlace(); });
    // The browser window's place (kept, nothing depends on it).
    runConstructionStep([this] {
        BrowserTop = FIni->ReadInteger(kBrowser, QStringLiteral("Top"), 0);
        BrowserLeft = FIni->ReadInteger(kBrowser, QStringLiteral("Left"), 0);
        BrowserHeight = FIni->ReadInteger(kBrowser, QStringLiteral("Height"), 600);
        BrowserWidth = FIni->ReadInteger(kBrowser, QStringLiteral("Width"), 800);
    });
}

void TForm1::readMailAccount() {
    FMailHost = FIni->ReadString(kMail, QStringLiteral("POPHost"), QString());
    FMailPort = FIni->ReadString(kMail, QStringLiteral("Port"), QString());
    FMailUser = FIni->ReadString(kMail, QStringLiteral("User"), QString());
    const QString pass = FIni->ReadString(kMail, QStringLiteral("Pass"), QString());
    DecryptSetting(pass, FMailPass, settings_.entropy);
}

void TForm1::loadStartFiles() {
    runConstructionStep([this] { owners_->LoadTokenFile(); });
    runConstructionStep([this] { owners_->LoadCommandScript(); });
    // The day's data log file.
    runConstructionStep(
        [this] { OpenDataLogStream(folders_.log + todayStamp() + QStringLiteral("_data.txt")); });
    // The database, when one is configured.
    runConstructionStep([this] { owners_->OpenDatabase(database_); });
    // The generator's prompt.
    runConstructionStep([this] { PromptText = readPrompt(folders_.exe + QStringLiteral("prompt1.txt")); });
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
