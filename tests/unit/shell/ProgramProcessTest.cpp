// The real program in a program folder of its own: the single-instance guard, a
// signal that closes the window in order, and the position written at close.
#include "tests/support/DayLog.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

using testsupport::TempDir;

namespace {

class ProgramFolder {
  public:
    explicit ProgramFolder(const QByteArray& mail = "StartHidden=0\r\n") {
        // A name of its own, so the lock never meets a real instance.
        exe_ = dir.file(QStringLiteral("morvexa-guard%1").arg(QCoreApplication::applicationPid()));
        EXPECT_TRUE(QFile::copy(QStringLiteral(MORVEXA_BIN_DIR "/morvexa"), exe_));
        QFile::setPermissions(exe_, QFile::permissions(exe_) | QFileDevice::ExeOwner);
        QDir().mkpath(dir.file("runtime"));
        // No browser for these runs: its start fails at once.
        dir.write("config.ini", "[Browser]\r\nSaveLog=1\r\nUserAgent=\r\nChromeExe=/nonexistent/browser\r\n"
                                "[Mail]\r\n" +
                                    mail);
        dir.write("prompt1.txt", "p");
    }

    std::unique_ptr<QProcess> start() {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", dir.file("runtime"));
        env.insert("XDG_CONFIG_HOME", dir.file("config-home"));
        env.insert("MORVEXA_UNATTENDED", "1");
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(dir.path());
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(exe_, {});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    QString log() const { return testsupport::DayLogText(dir.path()); }

    bool waitForLog(const QString& text, int count, int ms = 20000) const {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (log().count(text) >= count)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    TempDir dir;

  private:
    QString exe_;
};

} // namespace

TEST(Program, SecondInstanceEndsAtOnceAndSignalClosesInOrder) {
    ProgramFolder folder;
    auto first = folder.start();
    ASSERT_TRUE(folder.waitForLog(QStringLiteral("起動完了"), 1)) << folder.log().toStdString();

    auto second = folder.start();
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // It says why, in one line.
    EXPECT_EQ(second->readAll(),
              "morvexa: another instance of this program is already running; this start ends\n");
    EXPECT_EQ(folder.log().count(QStringLiteral("起動完了")), 1); // it built no window
    EXPECT_EQ(first->state(), QProcess::Running);

    ::kill(pid_t(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(15000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    const QByteArray ini = folder.dir.read("config.ini");
    EXPECT_TRUE(ini.contains("[Position]\r\nTop=")) << ini.constData();
    EXPECT_TRUE(ini.contains("\r\nWidth=")) << ini.constData();

    // The guard died with the first instance: a new start runs.
    auto third = folder.start();
    ASSERT_TRUE(folder.waitForLog(QStringLiteral("起動完了"), 2)) << folder.log().toStdString();
    ::kill(pid_t(third->processId()), SIGINT);
    ASSERT_TRUE(third->waitForFinished(15000));
    EXPECT_EQ(third->exitCode(), 0);
}

TEST(Program, ProgramsWithOtherNamesRunSideBySide) {
    ProgramFolder a;
    ProgramFolder b; // another pid-free name below
    const QString other = b.dir.file("other-name");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MORVEXA_BIN_DIR "/morvexa"), other));
    auto pa = a.start();
    ASSERT_TRUE(a.waitForLog(QStringLiteral("起動完了"), 1));
    QProcess pb;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", a.dir.file("runtime")); // the same lock folder
    env.insert("MORVEXA_UNATTENDED", "1");
    pb.setProcessEnvironment(env);
    pb.start(other, {});
    ASSERT_TRUE(pb.waitForStarted(10000));
    EXPECT_TRUE(b.waitForLog(QStringLiteral("起動完了"), 1)) << b.log().toStdString();
    ::kill(pid_t(pb.processId()), SIGTERM);
    ::kill(pid_t(pa->processId()), SIGTERM);
    EXPECT_TRUE(pb.waitForFinished(15000));
    EXPECT_TRUE(pa->waitForFinished(15000));
}

TEST(Program, AHiddenStartWithoutANotificationAreaShowsTheWindow) {
    // The offscreen display has no notification area: the icon cannot show the window later.
    ProgramFolder folder("StartHidden=1\r\n");
    auto p = folder.start();
    ASSERT_TRUE(
        folder.waitForLog(QStringLiteral("StartHidden - no notification-area icon, showing the window"), 1))
        << folder.log().toStdString();
    // Shown: its show handler starts the browser session (which fails here: no browser).
    EXPECT_TRUE(folder.waitForLog(QStringLiteral("CDP初期化に失敗しました。ログを確認してください。"), 1))
        << folder.log().toStdString();
    ::kill(pid_t(p->processId()), SIGTERM);
    EXPECT_TRUE(p->waitForFinished(15000));
}
