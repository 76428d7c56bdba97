// The end of the desktop session with the real program and a real headless browser on a
// display of its own: the display going away, and SIGHUP.
#include "tests/support/DayLog.h"
#include "tests/support/core/BrowserFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using testsupport::BrowserFixture;

namespace {

// An X server of the test's own, which the test can end.
class OwnDisplay {
  public:
    OwnDisplay() {
        // Display number 1 is not meant here: `-displayfd 1` makes the server pick a free number
        // itself and write it to its standard output, which the pipe of server_ delivers.
        server_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        // A line "99\n" gives the name ":99". If either wait runs out, name stays empty, which
        // startOnDisplay checks.
        if (server_.waitForStarted(10000) && server_.waitForReadyRead(10000))
            name = ":" + QString::fromLatin1(server_.readLine().trimmed());
    }
    ~OwnDisplay() { end(); }
    // Runs twice when a test ends the display itself, since the destructor calls it again; the
    // state check makes the second call do nothing.
    void end() {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.terminate();
        server_.waitForFinished(5000);
    }
    QString name; // ":N", empty when the server did not start

  private:
    QProcess server_;
};

QString logOf(const BrowserFixture& f) {
    return testsupport::DayLogText(f.dir.path());
}

// Reads the whole log again every 50 ms until the text appears or ms has passed. Sleeping without
// running events is enough, as another process writes the log.
bool waitForLog(const BrowserFixture& f, const QString& text, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (logOf(f).contains(text))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// The program on the display, with its browser session up.
void startOnDisplay(BrowserFixture& f, QProcess& program, const OwnDisplay& display) {
    ASSERT_FALSE(display.name.isEmpty()) << "Xvfb did not start";
    f.dir.write("cmd.txt", "");
    QProcessEnvironment env;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", display.name);
    f.startProgram(program, env);
    ASSERT_TRUE(waitForLog(f, "CDP Ready & WM_APP_ADVANCE posted")) << logOf(f).toStdString();
    ASSERT_TRUE(f.browserOfProfileRuns());
}

} // namespace

TEST(SessionEnd, ALostDisplayEndsTheProgramAndItsBrowserWithinSeconds) {
    BrowserFixture f;
    OwnDisplay display;
    QProcess program;
    startOnDisplay(f, program, display);
    display.end();
    // Without a display the program would wait for ever: its end and the log line below show
    // that the lost connection ended it.
    ASSERT_TRUE(program.waitForFinished(60000)) << logOf(f).toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_TRUE(logOf(f).contains("The display connection is lost (The X11 connection broke"))
        << logOf(f).toStdString();
    EXPECT_TRUE(QString::fromUtf8(program.readAllStandardError())
                    .contains("morvexa: The display connection is lost"));
    EXPECT_FALSE(f.browserOfProfileRuns());
}

TEST(SessionEnd, SighupClosesInOrder) {
    BrowserFixture f;
    OwnDisplay display;
    QProcess program;
    startOnDisplay(f, program, display);
    ::kill(pid_t(program.processId()), SIGHUP);
    ASSERT_TRUE(program.waitForFinished(15000)) << logOf(f).toStdString();
    // An unhandled SIGHUP would kill the process and be reported as CrashExit.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QByteArray ini = f.dir.read("config.ini");
    EXPECT_TRUE(ini.contains("[Position]\r\nTop=")) << ini.constData();
    EXPECT_TRUE(logOf(f).contains("TCDPReaderThread Execute: end")) << logOf(f).toStdString();
    EXPECT_FALSE(f.browserOfProfileRuns());
}
