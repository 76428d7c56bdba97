// The real program, unattended, in a program folder of its own: its command script opens a
// page whose step asks for the review, the question is answered Yes, and the run ends.
#include "tests/support/DayLog.h"
#include "tests/support/FakeChatServer.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/core/BrowserFixture.h"
#include "tests/support/core/ReviewSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <signal.h>

using testsupport::ChatReply;

namespace {

QProcessEnvironment programEnvironment(const testsupport::TempDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", dir.file("runtime"));
    env.insert("XDG_CONFIG_HOME", dir.file("config-home"));
    env.insert("MORVEXA_UNATTENDED", "1");
    return env;
}

// Starts the staged program in its folder, unattended; true once it runs.
bool startProgram(QProcess& program, const testsupport::TempDir& dir, const QString& exe) {
    program.setProcessEnvironment(programEnvironment(dir));
    program.setWorkingDirectory(dir.path());
    program.start(exe, {});
    return program.waitForStarted(10000);
}

// The key as the user makes it: morvexa-protect reads it from standard input.
QString protectWithTheCommand(const testsupport::TempDir& dir, const QString& secret) {
    QProcess protect;
    protect.setProcessEnvironment(programEnvironment(dir));
    protect.start(QStringLiteral(MORVEXA_BIN_DIR "/morvexa-protect"), {});
    if (!protect.waitForStarted(10000))
        return QString();
    protect.write(secret.toUtf8());
    protect.closeWriteChannel();
    protect.waitForFinished(10000);
    return QString::fromUtf8(protect.readAllStandardOutput()).trimmed();
}

// A program folder whose cmd.txt opens the page and asks for its review: the program copied
// under a name of its own (so its single-instance lock meets no other run), the key made with
// the command, the browser's lines (browserLines) and the chat section. Returns the program.
QString StageReviewRun(const testsupport::TempDir& dir, const testsupport::FakeHttpServer& site,
                       const testsupport::FakeChatServer& chat, const QByteArray& browserLines,
                       int responseTimeoutMs) {
    QDir().mkpath(dir.file("runtime"));
    const QString exe = dir.file(QStringLiteral("morvexa-review%1").arg(QCoreApplication::applicationPid()));
    if (!QFile::copy(QStringLiteral(MORVEXA_BIN_DIR "/morvexa"), exe))
        return QString();
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
    const QString key = protectWithTheCommand(dir, testsupport::kLeakMarkKey);
    if (key.isEmpty())
        return QString();
    dir.write("config.ini",
              "[Browser]\r\nChromeExe=" MORVEXA_SOURCE_DIR "/tests/support/chromium-test\r\n" + browserLines +
                  "Timeout=20000\r\nUserAgent=\r\nPort=0\r\nProfileDir=" + dir.file("profile").toUtf8() +
                  "\r\n" + testsupport::ChatSection(chat, key, responseTimeoutMs));
    dir.write("prompt1.txt", "表現を確認してください。\r\n");
    dir.write("cmd.txt",
              (site.Url("/p.html") + "\r\nvoid window.external.FendrelFile('a', 'b')\r\n").toUtf8());
    return exe;
}

} // namespace

TEST(UnattendedReview, TheScriptsReviewIsConfirmedAndTheRunEnds) {
    testsupport::FakeHttpServer site;
    site.SetReply("/p.html", testsupport::HtmlPage("<html><body>限定価格</body></html>"));
    testsupport::FakeChatServer chat(testsupport::FakeChatServer::Https);
    chat.Answer(ChatReply::Content(QStringLiteral("確認候補: 「限定価格」の期間表示")));

    testsupport::TempDir dir;
    const QString exe =
        StageReviewRun(dir, site, chat, "ShowBrowserWindow=0\r\nSaveLog=1\r\nQuit=1\r\n", 10000);
    ASSERT_FALSE(exe.isEmpty());

    QProcess program;
    ASSERT_TRUE(startProgram(program, dir, exe));
    ASSERT_TRUE(program.waitForFinished(60000)) << program.readAllStandardError().constData();
    EXPECT_EQ(program.exitCode(), 0);

    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("フェンドレルを実行します。\nよろしいですか？ -> Yes")))
        << errors.toStdString();
    ASSERT_EQ(chat.Requests().size(), 1u);
    EXPECT_TRUE(chat.Requests()[0].body.contains("/p.html"));
    const QStringList results = QDir(dir.file("output")).entryList({"result_*.txt"}, QDir::Files);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(dir.read("output/" + results[0]),
              "\xEF\xBB\xBF" + QStringLiteral("確認候補: 「限定価格」の期間表示").toUtf8());
    EXPECT_FALSE(QFile::exists(dir.file("output/text.txt")));
    const QString log = testsupport::DayLogText(dir.path());
    EXPECT_TRUE(log.contains(QStringLiteral("CallChatGPTForFendrel: response length="))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("CloseBrowserAndExit - WS closed")));
    EXPECT_EQ(testsupport::FilesHolding(dir.path(), testsupport::kLeakMarkKey), QStringList());
    EXPECT_FALSE(errors.contains(testsupport::kLeakMarkKey));
}

TEST(UnattendedReview, SigtermDuringATricklingReplyEndsTheCallAndTheProgramAtOnce) {
    testsupport::FakeHttpServer site;
    site.SetReply("/p.html", testsupport::HtmlPage("<html><body>限定価格</body></html>"));
    testsupport::FakeChatServer chat(testsupport::FakeChatServer::Https);
    testsupport::HttpReply trickle = ChatReply::Content(QStringLiteral("確認候補: なし"));
    trickle.trickleMs = 1000; // one byte a second: minutes for the whole reply
    chat.Answer(trickle);

    testsupport::TempDir dir;
    // No Quit: only the signal ends the run.
    const QString exe = StageReviewRun(dir, site, chat, "ShowBrowserWindow=0\r\nSaveLog=1\r\n", 60000);
    ASSERT_FALSE(exe.isEmpty());

    QProcess program;
    ASSERT_TRUE(startProgram(program, dir, exe));
    ASSERT_TRUE(chat.WaitForRequests(1, 60000));
    ASSERT_TRUE(chat.WaitForBodyBytes(2, 60000)); // the reply trickles
    ::kill(pid_t(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(60000); // the reply alone would take minutes
    const QString log = testsupport::DayLogText(dir.path());
    ASSERT_TRUE(ended) << log.toStdString();
    // The call ended long before the reply could have: most of its body was never sent.
    ASSERT_TRUE(chat.WaitForReplyEnds(1, 60000));
    EXPECT_EQ(chat.RepliesSentWhole(), std::vector<bool>{false});
    EXPECT_LT(chat.BodyBytesSent(), trickle.body.size() / 2);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("CallChatGPTForFendrel:Error cancelled, the program is closing")))
        << log.toStdString();
    EXPECT_TRUE(dir.read("config.ini").contains("[Position]")); // the close ran in order
    EXPECT_TRUE(QFile::exists(dir.file("output/text.txt")));    // a failed review keeps its input
    ASSERT_TRUE(chat.WaitForReplyEnds(1));
    EXPECT_FALSE(chat.RepliesSentWhole()[0]);
    EXPECT_EQ(testsupport::FilesHolding(dir.path(), testsupport::kLeakMarkKey), QStringList());
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
}
