// The real program's start where it cannot go on: no display, and a signal while the
// start waits for a database server that never answers.
#include "tests/support/LoopbackSocket.h"
#include "tests/support/core/BrowserFixture.h"

#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::BrowserFixture;

TEST(Start, WithoutADisplayTheProgramSaysSoAndEndsWithStatusOne) {
    const QString unused = QStringLiteral(":%1").arg(testsupport::UnusedLoopbackPort());
    const struct {
        const char* platform; // QT_QPA_PLATFORM; empty: unset
        QString display;      // DISPLAY; empty: unset
    } cases[] = {
        {"", {}},        // Qt's default, xcb, and no DISPLAY
        {"xcb", {}},     // asked for by name
        {"xcb", unused}, // a display that does not open
        {"wayland", {}}, // no compositor
        {"wayland;xcb", {}},
    };
    for (const auto& c : cases) {
        BrowserFixture f;
        f.dir.write("cmd.txt", "");
        QProcessEnvironment env;
        QStringList unset{"WAYLAND_DISPLAY", "XDG_SESSION_TYPE"};
        if (*c.platform)
            env.insert("QT_QPA_PLATFORM", c.platform);
        else
            unset << "QT_QPA_PLATFORM";
        if (!c.display.isEmpty())
            env.insert("DISPLAY", c.display);
        else
            unset << "DISPLAY";
        QProcess program;
        f.startProgram(program, env, unset);
        ASSERT_TRUE(program.waitForFinished(30000)) << c.platform;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.platform;
        EXPECT_EQ(program.exitCode(), 1) << c.platform;
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()),
                  "morvexa: no display: set DISPLAY, or run under xvfb-run, or QT_QPA_PLATFORM=offscreen\n")
            << c.platform;
        EXPECT_TRUE(f.logText().contains(" no display: set DISPLAY")) << f.logText().toStdString();
    }
}

// The listener accepts (its backlog does) and never sends the server's greeting: the
// connect waits on it, and a signal ends that wait and the program, in order.
TEST(Start, ASignalWhileTheDatabaseServerStaysSilentEndsTheStartInOrder) {
    quint16 port = 0;
    const int listener = testsupport::ListenOnLoopback(&port);
    ASSERT_GE(listener, 0);
    BrowserFixture f;
    f.dir.write("cmd.txt", "");
    f.dir.write("config.ini", f.dir.read("config.ini") +
                                  "[database]\r\nHostName=127.0.0.1:" + QByteArray::number(port) +
                                  "\r\nDatabase=d\r\nUserName=u\r\nPassword=p\r\n");
    QProcess program;
    f.startProgram(program);
    ASSERT_NE(program.error(), QProcess::FailedToStart);
    // The program's connection waits in the listener's backlog.
    ASSERT_TRUE(testsupport::WaitReadable(listener, 30000)) << f.logText().toStdString();
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000)) << f.logText().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QString log = f.logText();
    // The connect was stopped, not timed out, and the window closed as its close does.
    EXPECT_TRUE(log.contains("TForm1 - Error the connection to the database server was stopped"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("A termination signal arrived; closing")) << log.toStdString();
    EXPECT_FALSE(log.contains("Chrome")) << log.toStdString(); // no browser was started
    EXPECT_TRUE(f.dir.read("config.ini").contains("[Position]"));
    EXPECT_FALSE(f.browserOfProfileRuns());
    ::close(listener);
}

// A browser that never announces its address: the signal ends the wait for it at once, the
// process is ended and the program closes in order, as no failed run.
TEST(Start, ASignalWhileTheBrowserStartsEndsTheStartInOrder) {
    BrowserFixture f;
    f.dir.write("browser.sh",
                "#!/bin/sh\necho $$ > '" + f.dir.file("browser.pid").toUtf8() + "'\nexec sleep 60\n");
    QFile::setPermissions(f.dir.file("browser.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    testsupport::WriteBrowserConfig(f.dir,
                                    "Quit=1\r\nChromeExe=" + f.dir.file("browser.sh").toUtf8() + "\r\n");
    f.dir.write("cmd.txt", "");
    QProcess program;
    f.startProgram(program);
    ASSERT_NE(program.error(), QProcess::FailedToStart);
    ASSERT_TRUE(
        BrowserFixture::pumpUntil([&] { return !f.dir.read("browser.pid").trimmed().isEmpty(); }, 30000))
        << f.logText().toStdString();
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000)) << f.logText().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QString log = f.logText();
    EXPECT_TRUE(log.contains("InitCDPOnce: the browser's start was stopped by the termination request"))
        << log.toStdString();
    EXPECT_FALSE(log.contains("CDP待機タイムアウト")) << log.toStdString();
    EXPECT_FALSE(log.contains("Quit=1: the run failed")) << log.toStdString();
    EXPECT_TRUE(log.contains("A termination signal arrived; closing")) << log.toStdString();
    bool ok = false;
    const pid_t pid = pid_t(f.dir.read("browser.pid").trimmed().toInt(&ok));
    ASSERT_TRUE(ok);
    EXPECT_NE(::kill(pid, 0), 0); // ended, not left behind
}
