// A run killed with SIGKILL while it downloads leaves its part file, and one killed while it
// extracts leaves its unfinished run folder; the next run of the same document removes both, and
// what other documents left stays.
#include "tests/support/ZipMaker.h"
#include "tests/support/core/ReportWindowProbe.h"
#include "tests/unit/filings/FilingsFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>

namespace {

using filingstest::FilingsFixture;
using testsupport::FakeFilingsServer;

// Set for the child: the program folder, the download root and "download" or "extraction", one
// a line.
constexpr char kChildEnv[] = "MORVEXA_FILINGS_KILLED_RUN";

TEST(KilledRunTest, ChildRunKillsItselfMidway) {
    const QList<QByteArray> given = qgetenv(kChildEnv).split('\n');
    if (given.size() != 3)
        GTEST_SKIP() << "run by TheNextRunRemovesWhatAKilledRunLeft in a process of its own";
    testsupport::EnsureQtApplication();
    plat::SetProgramFolder(QString::fromUtf8(given[0]));
    ReportSetup setup;
    setup.filings.downloadRoot = QString::fromUtf8(given[1]);
    setup.filings.subscriptionKey = filingstest::kKey;
    setup.filings.timeoutMs = 60000;
    TChatGPT window(nullptr, setup);
    const QString output = plat::ProgramFolder() + QStringLiteral("output");
    if (given[2] == "download") {
        // Once the body's first bytes are in the part file.
        ReportWindowProbe::cancelled(window) = [output] {
            if (!QDir(output).entryList({QStringLiteral("S1.zip.part*")}, QDir::Files).isEmpty())
                std::raise(SIGKILL);
            return false;
        };
    } else {
        // At the first skipped entry, the run folder half filled.
        QObject::connect(window.memoLog, &QPlainTextEdit::textChanged, [&window] {
            if (window.memoLog->toPlainText().contains(QStringLiteral("ZIP skipped")))
                std::raise(SIGKILL);
        });
    }
    window.DownloadAndMergeDocument(QStringLiteral("S1"));
    ADD_FAILURE() << "the run was not killed";
}

void RunChildUntilKilled(const FilingsFixture& f, const char* step) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildEnv),
               f.dir.path() + u'\n' + f.filings.root() + u'\n' + QString::fromLatin1(step));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KilledRunTest.ChildRunKillsItselfMidway")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
}

QStringList Folders(const FilingsFixture& f, const QString& wildcard) {
    return QDir(f.dir.file(QStringLiteral("output"))).entryList({wildcard}, QDir::Dirs, QDir::Name);
}

TEST(KilledRunTest, TheNextRunRemovesWhatAKilledRunLeft) {
    FilingsFixture f;
    // What another document's killed run left, and a finished run of this one.
    f.dir.write(QStringLiteral("output/S2.zip.part1a2b"), "x");
    f.dir.write(QStringLiteral("output/S2_20240101_000000_000.unfinished/work/a.htm"), "x");
    f.dir.write(QStringLiteral("output/S1_20240101_000000_000/text/a.htm.txt"), "x");

    testsupport::HttpReply trickle = FakeFilingsServer::Archive(QByteArray(1000, 'z'));
    trickle.trickleMs = 50;
    f.filings.SetDocument(QStringLiteral("S1"), trickle);
    RunChildUntilKilled(f, "download");
    ASSERT_EQ(f.outputFiles(QStringLiteral("S1.zip.part*")).size(), 1);

    const QByteArray zip = testsupport::MakeZip(
        {{QStringLiteral("PublicDoc/a.htm"), "<p>a</p>"}, {QStringLiteral("aa/x.htm"), "<p>x</p>"}});
    f.filings.SetDocument(QStringLiteral("S1"), FakeFilingsServer::Archive(testsupport::RenameZipEntry(
                                                    zip, "aa/x.htm", "../x.htm")));
    RunChildUntilKilled(f, "extraction");
    EXPECT_TRUE(f.outputFiles(QStringLiteral("S1.zip.part*")).isEmpty()); // gone with this run
    ASSERT_EQ(Folders(f, QStringLiteral("S1_*.unfinished")).size(), 1);

    f.filings.SetDocument(QStringLiteral("S1"), FakeFilingsServer::Archive(testsupport::MakeZip(
                                                    {{QStringLiteral("PublicDoc/b.htm"), "<p>b</p>"}})));
    ASSERT_EQ(f.window->DownloadAndMergeDocument(QStringLiteral("S1")), f.output(QStringLiteral("S1.txt")));
    EXPECT_TRUE(Folders(f, QStringLiteral("S1_*.unfinished")).isEmpty());
    EXPECT_EQ(Folders(f, QStringLiteral("S1_*")).size(), 2); // the earlier finished one and this one
    EXPECT_EQ(f.outputFiles(QStringLiteral("S2.zip.part*")), QStringList{QStringLiteral("S2.zip.part1a2b")});
    EXPECT_EQ(Folders(f, QStringLiteral("S2_*")),
              QStringList{QStringLiteral("S2_20240101_000000_000.unfinished")});
    EXPECT_EQ(QString::fromUtf8(f.outputBytes(QStringLiteral("S1.txt"))),
              QStringLiteral("\r\n===== PublicDoc/b.htm.txt =====\r\nb\r\n"));
}

} // namespace
