// The filings window: layout, the search field's placeholder, closing, and its log line.
#include "core/ProtectedSettings.h"
#include "platform/ini/ProfileFile.h"
#include "tests/support/core/ProgramFolderFixture.h"
#include "tests/support/core/ReportWindowProbe.h"
#include "tests/unit/filings/FilingsFixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>

namespace {

using filingstest::FilingsFixture;

// Checks the filings window without a report run: its layout and defaults, the placeholder in the
// search field, closing, log output and the reading of its settings. Most tests take a window from
// the fixture; the layout test and the end of the log test build a bare one, which has no log
// stream. The placeholder handlers are tested twice, first by direct calls and then through real
// focus changes. The settings test works on files alone and restores the environment variable it
// changes.
TEST(ReportWindowTest, LayoutAsDesigned) {
    testsupport::EnsureQtApplication();
    TChatGPT window; // as the program entry builds it
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ostrevan"));
    EXPECT_EQ(window.size(), QSize(479, 210));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Image1->geometry(), QRect(16, 19, 153, 153));
    EXPECT_EQ(window.Image1->pixmap().size(), QSize(150, 150));
    EXPECT_EQ(window.btnRun->geometry(), QRect(192, 149, 121, 23));
    EXPECT_EQ(window.btnRun->text(), QStringLiteral("実行"));
    EXPECT_EQ(window.Button2->geometry(), QRect(328, 149, 129, 23));
    EXPECT_EQ(window.Button2->text(), QStringLiteral("終了"));
    EXPECT_EQ(window.memoLog->geometry(), QRect(192, 48, 265, 89));
    EXPECT_EQ(window.sb->geometry(), QRect(0, 191, 479, 19));
    EXPECT_EQ(window.Edit1->geometry(), QRect(192, 19, 265, 23));
    EXPECT_EQ(window.Edit1->text(), QStringLiteral("提出者／発行者／ファンド／証券コード"));
    // The buttons may still take the focus in other ways; they are just left out of the tab order.
    EXPECT_FALSE(window.btnRun->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(window.Button2->focusPolicy() & Qt::TabFocus);
    // The first tab stop, which takes the focus when the window is activated, is the memo.
    QWidget* first = window.nextInFocusChain();
    // The focus chain is a ring that leads back to the window. The first condition ends the walk
    // if no widget takes Tab, and the check below then fails instead of looping for ever.
    while (first != &window && !(first->focusPolicy() & Qt::TabFocus))
        first = first->nextInFocusChain();
    EXPECT_EQ(first, window.memoLog);
    // These are the values before any settings are read: the public service's address and an empty
    // key.
    EXPECT_EQ(window.FFilings.listRoot, QStringLiteral("https://api.edinet-fsa.go.jp/api/v2"));
    EXPECT_EQ(window.g_EdinetKey, QString());
    EXPECT_TRUE(window.FSpareList != nullptr);
}

TEST(ReportWindowTest, ThePlaceholderGoesOnlyWhenItStandsAlone) {
    FilingsFixture f;
    const QString placeholder = kReportPlaceholder;
    // The placeholder is cleared only on an exact match. With a blank in front or with half-width
    // slashes it counts as the user's text and stays. On leaving, only an empty field gets the
    // placeholder back: two blanks are not empty and are kept.
    const struct {
        QString before;
        QString afterEnter;
        QString afterExit; // leaving with the text after entering
    } cases[] = {
        {placeholder, QString(), placeholder},
        {QStringLiteral(" ") + placeholder, QStringLiteral(" ") + placeholder,
         QStringLiteral(" ") + placeholder},
        {QStringLiteral("提出者/発行者/ファンド/証券コード"),
         QStringLiteral("提出者/発行者/ファンド/証券コード"),
         QStringLiteral("提出者/発行者/ファンド/証券コード")},
        {QStringLiteral("  "), QStringLiteral("  "), QStringLiteral("  ")},
        {QString(), QString(), placeholder},
    };
    for (const auto& c : cases) {
        f.window->Edit1->setText(c.before);
        // Called directly, so the rows do not depend on the window being shown or active.
        f.window->Edit1Enter();
        EXPECT_EQ(f.window->Edit1->text(), c.afterEnter) << c.before.toStdString();
        // Works on the text that entering left, as when a user passes through the field without
        // typing.
        f.window->Edit1Exit();
        EXPECT_EQ(f.window->Edit1->text(), c.afterExit) << c.before.toStdString();
    }
}

TEST(ReportWindowTest, FocusMovesRunTheEditHandlers) {
    FilingsFixture f;
    f.window->show();
    // Focus events reach widgets of the active window only, so showing it is not enough.
    f.window->activateWindow();
    f.window->Edit1->setFocus();
    // Showing, activating and the focus change are delivered through the event loop; the handler
    // may not have run before this call.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.window->Edit1->text(), QString());
    // Moving the focus to another widget is what makes the search field lose it.
    f.window->memoLog->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.window->Edit1->text(), kReportPlaceholder);
}

TEST(ReportWindowTest, CloseHidesAndKeepsEverything) {
    FilingsFixture f;
    f.window->show();
    f.window->Edit1->setText(QStringLiteral("トヨタ"));
    f.window->WriteReportLog(QStringLiteral("line"));
    f.window->generatorExchange().FModelName = QStringLiteral("m");
    f.window->Button2->click();
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_EQ(f.window->Edit1->text(), QStringLiteral("トヨタ"));
    EXPECT_EQ(f.window->memoLog->toPlainText(), QStringLiteral("line"));
    EXPECT_EQ(f.window->generatorExchange().FModelName, QStringLiteral("m"));
}

TEST(ReportWindowTest, LogLinesGoToTheMemoTheStatusBarAndTheEndOfTheStream) {
    FilingsFixture f;
    f.dir.write(QStringLiteral("report.log"), "earlier\r\n");
    f.window->WriteReportLog(QStringLiteral("一行目\n二行目"));
    f.window->WriteReportLog(QStringLiteral("key ") + filingstest::kKey + QStringLiteral(" masked"));
    EXPECT_EQ(f.memoLines(), (QStringList{QStringLiteral("一行目"), QStringLiteral("二行目"),
                                          QStringLiteral("key *** masked")}));
    EXPECT_EQ(f.window->sb->currentMessage(), QStringLiteral("key *** masked"));
    const QString log = f.reportLogText();
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^earlier\r\n\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} 一行目\n二行目\r\n"
                           "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} key \\*\\*\\* masked\r\n$"))
            .match(log)
            .hasMatch())
        << log.toStdString();
    // Without a stream the line reaches the memo and the status bar alone.
    TChatGPT bare;
    bare.WriteReportLog(QStringLiteral("x"));
    EXPECT_EQ(bare.memoLog->toPlainText(), QStringLiteral("x"));
    bare.SetLogMemo(nullptr);
    EXPECT_EQ(ReportWindowProbe::logMemo(bare), nullptr);
}

TEST(ReportWindowTest, SettingsOfTheFilingsSection) {
    testsupport::TempDir dir;
    const QByteArray savedHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.file(QStringLiteral("config-home")).toUtf8());
    const QString entropy = QString::fromLatin1(kDefaultEntropy);
    const QString sealed = testsupport::ProtectedSetting(QStringLiteral("edinet-key"), entropy);

    dir.write(QStringLiteral("full.ini"),
              ("[Filings]\r\nListRoot=http://127.0.0.1:1/api/v2/\r\nDownloadRoot=http://h/api/v2\r\n"
               "SubscriptionKey=" +
               sealed +
               "\r\nReportPrompt=要約して\r\nTimeout=2500\r\nMaxListBytes=4096\r\nMaxSummaryBytes=8192\r\n")
                  .toUtf8());
    const FilingsSettings full =
        ReadFilingsSettings(plat::ProfileFile(dir.file(QStringLiteral("full.ini"))), entropy);
    EXPECT_EQ(full.listRoot, QStringLiteral("http://127.0.0.1:1/api/v2"));
    EXPECT_EQ(full.downloadRoot, QStringLiteral("http://h/api/v2"));
    EXPECT_EQ(full.subscriptionKey, QStringLiteral("edinet-key"));
    EXPECT_EQ(full.reportPrompt, QStringLiteral("要約して"));
    EXPECT_EQ(full.timeoutMs, 2500);
    EXPECT_EQ(full.maxListBytes, 4096);
    EXPECT_EQ(full.maxSummaryBytes, 8192);

    dir.write(QStringLiteral("bad.ini"),
              "[Filings]\r\nListRoot=\r\nSubscriptionKey=edinet-key\r\nTimeout=0\r\nMaxListBytes=-1\r\n"
              "MaxSummaryBytes=lots\r\n");
    const FilingsSettings bad =
        ReadFilingsSettings(plat::ProfileFile(dir.file(QStringLiteral("bad.ini"))), entropy);
    EXPECT_EQ(bad.listRoot, FilingsSettings().listRoot);
    EXPECT_EQ(bad.subscriptionKey, QString()); // a plain text key is not taken
    EXPECT_EQ(bad.timeoutMs, 60000);
    EXPECT_EQ(bad.maxListBytes, 16 << 20);
    EXPECT_EQ(bad.maxSummaryBytes, 16 << 20);

    // The sample settings name every key with the defaults.
    const FilingsSettings sample = ReadFilingsSettings(
        plat::ProfileFile(QStringLiteral(MORVEXA_SOURCE_DIR "/sample/config.ini")), entropy);
    EXPECT_EQ(sample.listRoot, FilingsSettings().listRoot);
    EXPECT_EQ(sample.downloadRoot, FilingsSettings().downloadRoot);
    EXPECT_EQ(sample.timeoutMs, 60000);
    EXPECT_EQ(sample.maxListBytes, 16 << 20);
    EXPECT_EQ(sample.maxSummaryBytes, 16 << 20);
    EXPECT_FALSE(sample.reportPrompt.isEmpty());
    if (savedHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedHome);
}

} // namespace
