// The filings report window as a person reaches it in the program as shipped: the sample folder,
// the main window on screen, the window brought up by its shortcut or by the setting, a run
// started from its button against the loopback filings and chat-completion services.
#include "core/ProtectedSettings.h"
#include "filings/ReportRun.h"
#include "filings/ReportWindow.h"
#include "shell/Entry.h"
#include "tests/support/FakeChatServer.h"
#include "tests/support/FakeFilingsServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ZipMaker.h"
#include "tests/support/core/WindowProbe.h"
#include "tests/unit/shell/StagedSample.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using testsupport::FakeFilingsServer;
using testsupport::FormFixture;

namespace {

const QString kSubscriptionKey = QStringLiteral("sub-key-0815");
const QString kChatKey = QStringLiteral("sk-filings-user-4242");

struct FilingsOnScreen {
    FormFixture f;
    FakeFilingsServer filings{kSubscriptionKey};
    testsupport::FakeChatServer chat;
    TForm1* form = nullptr;
    std::unique_ptr<TChatGPT> report;

    explicit FilingsOnScreen(const QString& showWindow = QString()) {
        std::map<QString, QString> settings = {
            {QStringLiteral("ChatGPT/apiKey"), f.protectedSetting(kChatKey)},
            {QStringLiteral("ChatGPT/BaseURL"), chat.baseUrl()},
            {QStringLiteral("ChatGPT/CAFile"), chat.caFile()},
            {QStringLiteral("Filings/ListRoot"), filings.root()},
            {QStringLiteral("Filings/DownloadRoot"), filings.root()},
            {QStringLiteral("Filings/SubscriptionKey"), f.protectedSetting(kSubscriptionKey)},
        };
        if (!showWindow.isNull())
            settings[QStringLiteral("Filings/ShowWindow")] = showWindow;
        stagedsample::Stage(f, settings);
        form = f.build();
        report = form->BuildReportWindow();
    }
    ~FilingsOnScreen() {
        report.reset();
        f.destroy();
    }

    // The main window shown as the program's entry shows it.
    void showMainWindow() {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        // What the first showing posted has run: a post of ours after it has.
        bool ran = false;
        QTimer::singleShot(0, form, [&ran] { ran = true; });
        ASSERT_TRUE(QTest::qWaitFor([&ran] { return ran; }, 5000));
    }
};

} // namespace

TEST(FilingsWindowOnScreen, TheShortcutBringsItUpAndItsButtonWritesTheReport) {
    FilingsOnScreen s;
    s.showMainWindow();
    EXPECT_FALSE(s.report->isVisible()); // not asked for: the window stays hidden
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.form));

    QTest::keyClick(s.form, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(s.report->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.report.get()));
    EXPECT_EQ(QApplication::activeWindow(), s.report.get());

    // A filing of today's list, with enough text for a long log.
    QByteArray html;
    for (int i = 0; i < 50; ++i)
        html += "<p>" + QStringLiteral("事業の状況 第%1項").arg(i).toUtf8() + "</p>\r\n";
    s.filings.SetList(QueryDateToday(), FakeFilingsServer::List({{QStringLiteral("サンプル電機株式会社"),
                                                                  QStringLiteral("S100SMPL")}}));
    s.filings.SetDocument(QStringLiteral("S100SMPL"),
                          FakeFilingsServer::Archive(testsupport::MakeZip(
                              {{QStringLiteral("XBRL/PublicDoc/0101010_honbun.htm"), html}})));
    s.chat.Answer(testsupport::ChatReply::Content(QStringLiteral("要約: 事業は順調です。")));

    // As a person types: into the search field (its placeholder goes), then a click of "実行".
    QTest::mouseClick(s.report->Edit1, Qt::LeftButton);
    EXPECT_EQ(s.report->Edit1->text(), QString());
    stagedsample::TypeText(s.report->Edit1, QStringLiteral("サンプル電機"));
    QTest::mouseClick(s.report->btnRun, Qt::LeftButton);

    const QStringList summaries = QDir(s.f.dir.file(QStringLiteral("output")))
                                      .entryList({QStringLiteral("res_*_summary.txt")}, QDir::Files);
    ASSERT_EQ(summaries.size(), 1) << s.report->memoLog->toPlainText().toStdString();
    EXPECT_EQ(s.f.dir.read(QStringLiteral("output/") + summaries[0]),
              "\xEF\xBB\xBF" + QStringLiteral("要約: 事業は順調です。").toUtf8());
    ASSERT_EQ(s.chat.Requests().size(), 1u);
    EXPECT_TRUE(
        s.chat.Requests()[0].head.contains(("\r\nAuthorization: Bearer " + kChatKey + "\r\n").toUtf8()));
    // The sample's report prompt goes first.
    EXPECT_TRUE(s.chat.Requests()[0].body.contains(QStringLiteral("要約してください").toUtf8()));

    // The log is longer than the memo: it scrolls, and its last line is in view.
    QScrollBar* bar = s.report->memoLog->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    const QString memo = s.report->memoLog->toPlainText();
    EXPECT_TRUE(memo.endsWith(QStringLiteral("保存しました:\n") +
                              s.f.dir.file(QStringLiteral("output/") + summaries[0])))
        << memo.toStdString();
    EXPECT_FALSE(memo.contains(kSubscriptionKey));

    // Closed, it hides; the shortcut brings it back with its lines, in front again.
    s.report->Button2->click();
    EXPECT_FALSE(s.report->isVisible());
    s.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.form));
    QTest::keyClick(s.form, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(s.report->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(s.report.get()));
    EXPECT_EQ(s.report->memoLog->toPlainText(), memo);
}

TEST(FilingsWindowOnScreen, TheSettingShowsItInFrontOfTheMainWindowAtStart) {
    for (const QString& value : {QStringLiteral("1"), QStringLiteral("0")}) {
        FilingsOnScreen s(value);
        EXPECT_FALSE(s.report->isVisible());
        s.showMainWindow();
        const bool asked = value == QStringLiteral("1");
        EXPECT_EQ(s.report->isVisible(), asked) << value.toStdString();
        if (asked) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(s.report.get()));
            EXPECT_EQ(QApplication::activeWindow(), s.report.get());
        }
    }
}
