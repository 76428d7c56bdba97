#include "core/Globals.h"
#include "core/HtmlSettings.h"
#include "core/Log.h"
#include "core/MemoLines.h"
#include "tests/support/CapturedStandardError.h"
#include "tests/support/QtApp.h"
#include "tests/support/Utf16Le.h"
#include "tests/support/core/FormFixture.h"
#include "tests/support/core/OwnersProbe.h"
#include "tests/support/core/WindowProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <csignal>
#include <gtest/gtest.h>

using testsupport::FormFixture;
using testsupport::ProtectedSetting;

TEST(Construction, FirstStartInAnEmptyFolder) {
    FormFixture f;
    TForm1* form = f.build();
    for (const char* d : {"log", "log_chatgpt", "include"})
        EXPECT_TRUE(QFileInfo(f.dir.file(d)).isDir()) << d;
    for (const char* d : {"format", "www", "tmp", "output"})
        EXPECT_FALSE(QFileInfo::exists(f.dir.file(d))) << d;
    EXPECT_EQ(QDir(f.dir.file("log")).entryList(QDir::Files).size(), 2); // the day's log and data log
    EXPECT_EQ(f.dir.read("config.ini"), QByteArray("[Browser]\r\nUserAgent=\r\n"));
    // The missing prompt is logged and the construction still reaches its end.
    EXPECT_TRUE(form->StatusBar1->currentMessage() == QStringLiteral("起動完了"));
    ASSERT_EQ(WindowProbe::httpServer(*form).bindings.size(), 1);
    EXPECT_EQ(WindowProbe::httpServer(*form).bindings[0].port, 8080);
    EXPECT_FALSE(WindowProbe::httpServer(*form).active);
    ASSERT_NE(WindowProbe::trayIcon(*form), nullptr);
    EXPECT_EQ(WindowProbe::trayIcon(*form)->menuCaptions(), (QStringList{"表示", "-", "終了"}));
    EXPECT_EQ(WindowProbe::trayIcon(*form)->hint(),
              QStringLiteral("Tavrolind - 実行中（ダブルクリックで表示）"));
    EXPECT_EQ(form->Label1->text(),
              QStringLiteral("状態: 停止中   間隔: 3分固定   最終結果: 未実行   最終実行: -   次回実行: -"));
    EXPECT_EQ(form->EditPort->text(), "995");
    EXPECT_EQ(OwnersProbe::browser(WindowProbe::owners(*form)).FCdpPort, 9222);
    EXPECT_EQ(OwnersProbe::browser(WindowProbe::owners(*form)).FShowBrowserWindow, 1);
    EXPECT_EQ(OwnersProbe::browser(WindowProbe::owners(*form)).FProfileDir, f.dir.path() + "chrome_profile");
    EXPECT_EQ(OwnersProbe::steps(WindowProbe::owners(*form)).FCommandIndex, -1);
    EXPECT_TRUE(OwnersProbe::steps(WindowProbe::owners(*form)).FCommands.empty());
    EXPECT_EQ(form->Edit1->text(), "https://");
    EXPECT_EQ(form->windowTitle(), "Morvexa");
    // The default size, fitted to the screen (the application exists now).
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(form->width(), std::min(1000, area.width()));
    EXPECT_EQ(form->height(), std::min(800, area.height()));
    // File logging was on only until the settings were read (SaveLog defaults to 0).
    EXPECT_EQ(f.logText(), "");
}

TEST(Construction, MissingPromptIsLoggedAndTheRestRuns) {
    FormFixture f;
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=x\r\n");
    f.dir.write("token.txt", "tok_a=1\r\n");
    TForm1* form = f.build();
    const QString log = f.logText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("TForm1 - Error Cannot open file \"") + f.dir.file("prompt1.txt")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("起動完了")));
    EXPECT_EQ(WindowProbe::httpServer(*form).bindings.size(), 1);
    EXPECT_EQ(OwnersProbe::tokens(WindowProbe::owners(*form)).GetToken("tok_a"), "1");
    // The existing UserAgent is not written again.
    EXPECT_EQ(f.dir.read("config.ini"), QByteArray("[Browser]\r\nSaveLog=1\r\nUserAgent=x\r\n"));
}

TEST(Construction, SettingsFollowTheIntegerRuleAndDefaults) {
    FormFixture f;
    f.dir.write("config.ini",
                "[browser]\r\nport = 0x2406\r\nShowBrowserWindow=no\r\nTimeout=abc\r\n"
                "DefaultSleep=\"250\"\r\nQuit=1\r\nProfileDir=/tmp/p\r\nLoadEndJS=end.js\r\nUserAgent=\r\n"
                "[Position]\r\nWidth=640\r\nHeight=480\r\nTop=\r\nLeft=\r\n"
                "[Mail]\r\nPort=abc\r\nPOPHost=pop.example\r\n[ChatGPT]\r\nmodel=m1\r\n");
    f.dir.write("prompt1.txt", "\xEF\xBB\xBFprompt 日本");
    TForm1* form = f.build();
    EXPECT_EQ(OwnersProbe::browser(WindowProbe::owners(*form)).FCdpPort, 9222);
    EXPECT_EQ(OwnersProbe::browser(WindowProbe::owners(*form)).FShowBrowserWindow, 1);
    EXPECT_EQ(OwnersProbe::steps(WindowProbe::owners(*form)).FTimeout, 0);
    EXPECT_EQ(OwnersProbe::steps(WindowProbe::owners(*form)).FDefaultSleep, 250);
    EXPECT_EQ(OwnersProbe::steps(WindowProbe::owners(*form)).FQuit, 1);
    EXPECT_EQ(OwnersProbe::browser(WindowProbe::owners(*form)).FProfileDir, "/tmp/p");
    EXPECT_EQ(OwnersProbe::page(WindowProbe::owners(*form)).LoadEndJS(), "end.js");
    EXPECT_EQ(WindowProbe::settings(*form).model, "m1");
    EXPECT_EQ(form->width(), 640);
    EXPECT_EQ(form->height(), 480);
    EXPECT_EQ(form->pos(), QPoint(0, 0)); // both keys present, though empty
    EXPECT_EQ(form->EditHost->text(), "pop.example");
    EXPECT_EQ(form->EditPort->text(), "995");
    EXPECT_EQ(WindowProbe::mailPort(*form), "abc");
    EXPECT_EQ(WindowProbe::promptText(*form), QString::fromUtf8("prompt 日本"));
}

TEST(Construction, AnUnwritableSettingsFileSkipsNothing) {
    FormFixture f;
    QDir().mkpath(f.dir.file("config.ini")); // a folder where the file should be: the write-back fails
    f.dir.write("token.txt", "tok_a=1\r\n");
    f.dir.write("cmd.txt", "sleep 10\r\n");
    f.dir.write("prompt1.txt", "p");
    TForm1* form = f.build(false);
    ASSERT_NE(WindowProbe::trayIcon(*form), nullptr);
    EXPECT_TRUE(WindowProbe::trayIcon(*form)->visible());
    EXPECT_EQ(OwnersProbe::tokens(WindowProbe::owners(*form)).GetToken("tok_a"), "1");
    EXPECT_EQ(OwnersProbe::steps(WindowProbe::owners(*form)).FCommands.size(), 1u);
    EXPECT_EQ(WindowProbe::httpServer(*form).bindings.size(), 1);
    EXPECT_EQ(WindowProbe::promptText(*form), "p");
    EXPECT_EQ(OwnersProbe::browser(WindowProbe::owners(*form)).FCdpPort, 9222);
    EXPECT_EQ(OwnersProbe::browser(WindowProbe::owners(*form)).FProfileDir, f.dir.path() + "chrome_profile");
    // The log's file follows SaveLog (0 here) from the reading on, before the write-back: its
    // failure is not filed.
    EXPECT_FALSE(f.logText().contains("Unable to write")) << f.logText().toStdString();
}

TEST(Construction, ALogFolderThatCannotBeOpenedIsReportedOnStandardErrorAndSkipsNothing) {
    FormFixture f;
    f.dir.write("log", "a file where the log folder should be");
    f.dir.write("config.ini", "[Browser]\r\nUserAgent=\r\nPort=4321\r\nProfileDir=/tmp/own-profile\r\n");
    f.dir.write("token.txt", "tok_a=1\r\n");
    f.dir.write("prompt1.txt", "p");
    testsupport::CapturedStandardError err;
    TForm1* form = f.build(false);
    const QString written = QString::fromUtf8(err.take());
    EXPECT_TRUE(written.contains("morvexa: TForm1 - Error Cannot open file \"" + f.dir.file("log/")))
        << written.toStdString();
    EXPECT_EQ(OwnersProbe::browser(WindowProbe::owners(*form)).FCdpPort, 4321);
    EXPECT_EQ(OwnersProbe::browser(WindowProbe::owners(*form)).FProfileDir, "/tmp/own-profile");
    EXPECT_EQ(OwnersProbe::tokens(WindowProbe::owners(*form)).GetToken("tok_a"), "1");
    ASSERT_NE(WindowProbe::trayIcon(*form), nullptr);
}

TEST(Construction, ASettingsFileThatIsNotUtf8IsReadAndNamedWithItsFirstBadLine) {
    // Shift_JIS "要約" on line 4.
    const QByteArray shiftJis = "[Browser]\r\nSaveLog=1\r\n[Filings]\r\nReportPrompt=\x97\x76\x96\xF1\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        QString line; // empty: no line
    } cases[] = {
        {"Shift_JIS", shiftJis, "at line 4"},
        {"UTF-8", "\xEF\xBB\xBF[Browser]\r\nSaveLog=1\r\n[Filings]\r\nReportPrompt=\xE8\xA6\x81\r\n", ""},
        {"UTF-16LE with its mark", testsupport::Utf16LeWithBom("[Browser]\r\nSaveLog=1\r\nX=要約\r\n"), ""},
    };
    for (const auto& c : cases) {
        FormFixture f;
        f.dir.write("config.ini", c.bytes);
        testsupport::CapturedStandardError err;
        f.build();
        const QString written = QString::fromUtf8(err.take());
        const QString expected = "Settings file \"" + f.dir.file("config.ini") + "\" is not valid UTF-8 " +
                                 c.line + ": its non-ASCII text is misread; save the file as UTF-8";
        if (c.line.isEmpty()) {
            EXPECT_FALSE(written.contains("Settings file")) << c.name << ": " << written.toStdString();
            EXPECT_FALSE(f.logText().contains("Settings file")) << c.name;
            continue;
        }
        EXPECT_TRUE(written.contains("morvexa: " + expected + "\n"))
            << c.name << ": " << written.toStdString();
        EXPECT_TRUE(f.logText().contains(expected)) << c.name << ": " << f.logText().toStdString();
    }
}

// A saved size is cut to the screen's free area first; the place is then moved so that the whole
// window lies inside it.
TEST(Construction, TheSavedSizeAndPlaceAreFittedToTheScreen) {
    // The screen is asked for before a fixture exists, and Qt knows no screen until the
    // application object does.
    testsupport::EnsureQtApplication();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The first case has no place and starts at the area's corner. In the second the width is cut
    // to the full area, which leaves no room to move sideways. QRect::right() is the last column
    // inside, hence the + 1 in the third: an area from 0 that is 800 wide has right() 799, and a
    // window 200 wide lands at 600. The fourth fits and is kept.
    const struct {
        const char* position;
        QSize size;
        QPoint place;
    } cases[] = {
        {"Width=100000\r\nHeight=100000\r\n", area.size(), area.topLeft()},
        {"Width=40000\r\nHeight=300\r\nTop=-5000\r\nLeft=99999\r\n", QSize(area.width(), 300),
         QPoint(area.left(), area.top())},
        {"Width=200\r\nHeight=100\r\nTop=99999\r\nLeft=99999\r\n", QSize(200, 100),
         QPoint(area.right() + 1 - 200, area.bottom() + 1 - 100)},
        {"Width=200\r\nHeight=100\r\nTop=20\r\nLeft=30\r\n", QSize(200, 100), QPoint(30, 20)},
    };
    for (const auto& c : cases) {
        // A fresh fixture for each case, so a position from one case cannot reach the next.
        FormFixture f;
        f.dir.write("config.ini", QByteArray("[Browser]\r\nUserAgent=\r\n[Position]\r\n") + c.position);
        TForm1* form = f.build(false);
        EXPECT_EQ(form->size(), c.size) << c.position;
        EXPECT_EQ(form->pos(), c.place) << c.position;
    }
}

TEST(Construction, TokenFileEncodingsAndCommandScript) {
    FormFixture f;
    f.dir.write("config.ini", "[Browser]\r\nDefaultSleep=300\r\nUserAgent=\r\n");
    f.dir.write("token.txt", testsupport::Utf16LeWithBom(QString::fromUtf8("tok_jp=日本\r\nplain=1\r\n")));
    f.dir.write("cmd.txt", "\xEF\xBB\xBFhttp://a/\r\n# c\r\nsleep 100\r\ninclude 'x.js'\r\n");
    f.dir.write("prompt1.txt", "p");
    TForm1* form = f.build();
    EXPECT_EQ(OwnersProbe::tokens(WindowProbe::owners(*form)).GetToken("tok_jp"), QString::fromUtf8("日本"));
    EXPECT_EQ(OwnersProbe::tokens(WindowProbe::owners(*form)).GetToken("plain"), "1");
    EXPECT_EQ(OwnersProbe::tokens(WindowProbe::owners(*form)).ExpandTokens("<#plain>-<#TOK_JP>"),
              QString::fromUtf8("1-日本\r\n"));
    ASSERT_EQ(OwnersProbe::steps(WindowProbe::owners(*form)).FCommands.size(), 5u);
    EXPECT_EQ(OwnersProbe::steps(WindowProbe::owners(*form)).FCommands[0].kind, ckUrl);
    EXPECT_EQ(OwnersProbe::steps(WindowProbe::owners(*form)).FCommands[0].text, "http://a/");
    EXPECT_EQ(OwnersProbe::steps(WindowProbe::owners(*form)).FCommands[3].text, "x.js");
    EXPECT_EQ(OwnersProbe::steps(WindowProbe::owners(*form)).FScriptDir, f.dir.path());
}

TEST(Construction, UnreadableCommandScriptIsLoggedAndSkipped) {
    FormFixture f;
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n");
    QDir().mkpath(f.dir.file("cmd.txt"));
    f.dir.write("prompt1.txt", "p");
    TForm1* form = f.build();
    EXPECT_TRUE(OwnersProbe::steps(WindowProbe::owners(*form)).FCommands.empty());
    EXPECT_TRUE(f.logText().contains("LoadCmdFile - Error "));
    EXPECT_EQ(WindowProbe::httpServer(*form).bindings.size(), 1);
}

// The file holds only the encrypted form. The plain values appear in memory and in the password
// field, but not in the log or in config.ini.
TEST(Construction, ProtectedSettingsAreDecryptedAndNeverLogged) {
    FormFixture f;
    const QString key = f.protectedSetting("sk-secret-key-123");
    const QString pass = f.protectedSetting(QString::fromUtf8("パス"));
    // Stops here if the encryption gave nothing, as the comparisons below would then fail for a
    // misleading reason.
    ASSERT_FALSE(key.isEmpty());
    f.dir.write("config.ini", ("[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n[ChatGPT]\r\napiKey=" + key +
                               "\r\n[Mail]\r\nPass=" + pass + "\r\n")
                                  .toUtf8());
    TForm1* form = f.build();
    EXPECT_EQ(WindowProbe::settings(*form).apiKey, "sk-secret-key-123");
    EXPECT_EQ(WindowProbe::mailPass(*form), QString::fromUtf8("パス"));
    EXPECT_EQ(form->EditPass->text(), QString::fromUtf8("パス"));
    EXPECT_FALSE(f.logText().contains("sk-secret"));
    EXPECT_FALSE(f.dir.read("config.ini").contains("sk-secret"));
}

// Three builds read three versions of config.ini in turn: a key made with an entropy the file does
// not name, the same key with that entropy named, and a value that is not base64.
TEST(Construction, ProtectedSettingWithAnotherEntropyStaysEmpty) {
    FormFixture f;
    const QString key = f.protectedSetting("sk-secret", "other-entropy");
    f.dir.write("config.ini", ("[ChatGPT]\r\napiKey=" + key + "\r\n[Browser]\r\nUserAgent=\r\n").toUtf8());
    // A key that cannot be decrypted gives an empty setting; the encrypted text is not used in its
    // place.
    EXPECT_EQ(WindowProbe::settings(*f.build()).apiKey, "");
    f.dir.write("config.ini", ("[ChatGPT]\r\napiKey=" + key +
                               "\r\n[Protect]\r\nEntropy=other-entropy\r\n[Browser]\r\nUserAgent=\r\n")
                                  .toUtf8());
    // The encrypted text is the same as before, so the Entropy entry alone makes the difference.
    // It also works from a section that comes after the key.
    EXPECT_EQ(WindowProbe::settings(*f.build()).apiKey, "sk-secret");
    f.dir.write("config.ini", "[ChatGPT]\r\napiKey=not base64!\r\n[Browser]\r\nUserAgent=\r\n");
    EXPECT_EQ(WindowProbe::settings(*f.build()).apiKey, "");
}

TEST(Settings, HtmlSectionHasItsOwnReader) {
    FormFixture f;
    // The section appears twice, as "[ html ]" and "[Html]", and both count. A key outside it is
    // ignored, as are lines that begin with # or ;.
    f.dir.write("config.ini",
                "\xEF\xBB\xBF[Other]\r\nRangeStart=no\r\n[ html ]\r\nrangestart = A1\r\n#RangeEnd=B2\r\n"
                ";RowStart=x\r\nColEnd\r\n[Html]\r\nRowEnd=日本\r\nrangestart=A2\r\n");
    HtmlSettings html;
    EXPECT_TRUE(LoadHtmlSettings(html, f.dir.file("config.ini")));
    // The later entry wins: A1 is read first and A2 replaces it.
    EXPECT_EQ(html.RangeStart, "A2");
    EXPECT_EQ(html.RangeEnd, "");
    EXPECT_EQ(html.RowStart, "");
    EXPECT_EQ(html.RowEnd, QString::fromUtf8("日本"));
    EXPECT_FALSE(LoadHtmlSettings(html, f.dir.file("missing.ini")));
    // A failed load also clears what the earlier load left, so old values do not survive a missing
    // file.
    EXPECT_EQ(html.RangeStart, "");
}

TEST(Closing, WritesThePositionAndReleasesTheSettings) {
    FormFixture f;
    f.dir.write("config.ini", "[Browser]\r\nUserAgent=\r\n");
    TForm1* form = f.build();
    form->move(-20, 30);
    form->resize(700, 500);
    form->FormClose();
    const QByteArray ini = f.dir.read("config.ini");
    EXPECT_TRUE(ini.contains("[Position]\r\nTop=30\r\nLeft=-20\r\nWidth=700\r\nHeight=500\r\n"))
        << ini.constData();
    EXPECT_EQ(WindowProbe::ini(*form), nullptr);
    EXPECT_EQ(OwnersProbe::tokens(WindowProbe::owners(*form)).FTokens, nullptr);
    EXPECT_FALSE(WindowProbe::trayIcon(*form)->visible());
}

// A browser that ignores the close: the window's close does not wait for it, it leaves it running
// to the program's end, which gives it its grace, logs that it ends it, ends it and closes the log.
TEST(Closing, ABrowserThatDoesNotCloseIsLeftToTheEndAndEndedThere) {
    FormFixture f;
    f.dir.write("browser.sh", "#!/bin/sh\nexec sleep 60\n");
    QFile::setPermissions(f.dir.file("browser.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\nChromeExe=" +
                                  f.dir.file("browser.sh").toUtf8() + "\r\n");
    TForm1* form = f.build();
    QString error;
    ASSERT_TRUE(OwnersProbe::browser(WindowProbe::owners(*form)).LaunchChrome(&error)) << error.toStdString();
    const pid_t pid = pid_t(OwnersProbe::browser(WindowProbe::owners(*form)).ChromePid);

    form->FormClose();
    EXPECT_EQ(::kill(pid, 0), 0); // still running: the close did not wait for it
    EXPECT_TRUE(f.closingBrowser.Holds());
    EXPECT_FALSE(f.logText().contains("EndBrowserProcess"));
    EXPECT_TRUE(LogStreamOpen());

    f.destroy(); // the window goes, then the browser's end, as the entry ends
    EXPECT_NE(::kill(pid, 0), 0);
    EXPECT_FALSE(LogStreamOpen());
    const QStringList lines = f.logText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith(" EndBrowserProcess: the browser did not close by itself; ending it"))
        << f.logText().toStdString();
}

TEST(Closing, AnUnwritableSettingsFileStillClosesEverything) {
    FormFixture f;
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n");
    TForm1* form = f.build();
    // The file is swapped for a folder after the build. The settings were read normally, and the
    // write at the close is what fails.
    QFile::remove(f.dir.file("config.ini"));
    QDir().mkpath(f.dir.file("config.ini"));
    form->FormClose();
    EXPECT_TRUE(f.logText().contains("FormClose - Error "));
    EXPECT_FALSE(WindowProbe::trayIcon(*form)->visible());
    EXPECT_EQ(WindowProbe::ini(*form), nullptr);
}

TEST(WindowEvents, ShowingStartsTheSessionAndAFailedStartIsRetriedOnTheNextShowing) {
    FormFixture f;
    // The browser's path does not exist, so each attempt to start the session fails at the launch
    // and can be counted in the log.
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\nChromeExe=/nonexistent/browser\r\n");
    f.dir.write("prompt1.txt", "p");
    TForm1* form = f.build();
    WindowProbe::trayIcon(*form)->clickMenuItem(QStringLiteral("表示"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(f.logText().count(QStringLiteral("CDP初期化に失敗しました。ログを確認してください。")), 1);
    EXPECT_EQ(f.logText().count(QStringLiteral("Chrome起動に失敗: ")), 1);
    form->hide();
    // The window must be hidden first, since it is the next showing that tries again. The count
    // goes from 1 to 2.
    WindowProbe::trayIcon(*form)->doubleClick();
    EXPECT_EQ(f.logText().count(QStringLiteral("CDP初期化に失敗しました。ログを確認してください。")), 2);
    // "終了" hides the icon and closes the window through its close handler.
    WindowProbe::trayIcon(*form)->clickMenuItem(QStringLiteral("終了"));
    EXPECT_FALSE(WindowProbe::trayIcon(*form)->visible());
    EXPECT_EQ(WindowProbe::ini(*form), nullptr);
    EXPECT_TRUE(f.dir.read("config.ini").contains("[Position]"));
}

TEST(Construction, ALongLogLineIsShownShortInTheStatusBarAndWholeInTheLog) {
    FormFixture f;
    f.dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\n");
    TForm1* form = f.build();
    // The line has 8 + 200000 = 200008 characters; the status bar must show fewer than 2000 of
    // them.
    const QString line = QStringLiteral("payload ") + QString(200000, u'x');
    WriteLog(line);
    EXPECT_EQ(form->StatusBar1->currentMessage(), MemoLine(line));
    EXPECT_LT(form->StatusBar1->currentMessage().size(), 2000);
    EXPECT_TRUE(f.logText().contains(line));
}
