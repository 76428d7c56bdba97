// The page generator as a person reaches it in the program as shipped: the sample folder, the
// main window on screen, its controls brought up by the shortcut or the setting, and a card page
// generated from them against the loopback chat-completion service.
#include "filings/ReportWindow.h"
#include "generator/GeneratorRun.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/OpenDialog.h"
#include "shell/Entry.h"
#include "tests/support/FakeChatServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/core/WindowProbe.h"
#include "tests/unit/shell/StagedSample.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using testsupport::ChatReply;
using testsupport::FormFixture;

namespace {

// A recognisable text, so that a search of the log or the memo finds the key if it ever gets
// there.
const QString kKey = QStringLiteral("sk-generator-user-9090");

// The generator's prompt a user puts in place of the sample's review prompt.
const QByteArray kGeneratorPrompt =
    "画像の画面を *****FileName***** として作り、テーブル *****TableName***** の SQL を付けて、"
    "html, sql, field1_caption, field1_name, field2_caption, field2_name を持つ JSON だけで答えて"
    "ください。雛形: *****template*****";

// Runs the program on the sample folder with a local chat service, and answers its message boxes
// and its file dialog so that no test waits for a person.
struct GeneratorOnScreen {
    FormFixture f;
    testsupport::FakeChatServer chat;
    TForm1* form = nullptr;
    std::unique_ptr<TChatGPT> report;
    QStringList dialogs; // the message boxes' texts, each answered Yes

    explicit GeneratorOnScreen(std::map<QString, QString> settings = {}) {
        // emplace leaves an entry that is already there, so a test can pass its own value for one
        // of these settings and keep it.
        settings.emplace(QStringLiteral("ChatGPT/apiKey"), f.protectedSetting(kKey));
        settings.emplace(QStringLiteral("ChatGPT/BaseURL"), chat.baseUrl());
        settings.emplace(QStringLiteral("ChatGPT/CAFile"), chat.caFile());
        stagedsample::Stage(f, settings);
        // Written after Stage, so that this prompt is the one the build finds.
        f.dir.write(QStringLiteral("prompt1.txt"), kGeneratorPrompt);
        // The PNG signature followed by plain text. The bytes are sent on and not decoded, so a
        // real picture is not needed.
        f.dir.write(QStringLiteral("shop.png"), "\x89PNG\r\n\x1a\nPIXELS");
        // The answerer is set for the whole program and points into this object, so the destructor
        // has to take it out again.
        plat::SetDialogAnswerer([this](const QString&, const QString& text, plat::DialogButtons) {
            dialogs << text;
            return plat::DialogResult::Yes;
        });
        const QString picture = f.dir.file(QStringLiteral("shop.png"));
        // The path is copied into the lambda, because the local variable ends with the
        // constructor.
        plat::SetOpenDialogAnswerer([picture] { return std::optional<QString>(picture); });
        form = f.build();
        report = form->BuildReportWindow();
    }
    ~GeneratorOnScreen() {
        plat::SetDialogAnswerer({});
        plat::SetOpenDialogAnswerer({});
        // The report window was built by the form and goes before it. Both go here, while the chat
        // service, a member, still exists.
        report.reset();
        f.destroy();
    }

    void showMainWindow() {
        form->show();
        form->activateWindow();
        // A shortcut reaches only an active window, so the tests wait for that before they send
        // keys.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }

    // As a person fills the controls in and clicks: title, table name, card kind, the picture,
    // then "アプリ生成".
    void generate(const QString& title, const QString& table) {
        // The click gives the field the focus for the typing. The picture has to be chosen with
        // Button3 before Button2 starts the run. The run is over when that last click returns,
        // which is why the tests check its results without waiting.
        QTest::mouseClick(form->ComboBox1->lineEdit(), Qt::LeftButton);
        stagedsample::TypeText(form->ComboBox1->lineEdit(), title);
        QTest::mouseClick(form->Edit2, Qt::LeftButton);
        stagedsample::TypeText(form->Edit2, table);
        QTest::mouseClick(form->RadioButton1, Qt::LeftButton);
        QTest::mouseClick(form->Button3, Qt::LeftButton);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
    }
};

// What the top bar's children look like: each one's place and whether it shows anything (a
// label without text shows nothing).
std::vector<std::pair<QRect, bool>> Panel1Children(const TForm1* form) {
    std::vector<std::pair<QRect, bool>> children;
    // Direct children only: the line edit inside the combo box is a part of it and is not listed
    // by itself.
    for (const QWidget* child : form->Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const auto* label = qobject_cast<const QLabel*>(child);
        // An empty label counts as showing nothing even when Qt calls it visible, so the
        // comparison is about what a person would see.
        children.emplace_back(child->geometry(), child->isVisible() && !(label && label->text().isEmpty()));
    }
    return children;
}

} // namespace

TEST(GeneratorOnScreen, TheShortcutShowsTheControlsAndTheyGenerateACardPage) {
    GeneratorOnScreen s;
    s.showMainWindow();
    // Not asked for: the bar as it always was.
    EXPECT_EQ(s.form->Panel1->height(), 33);
    EXPECT_FALSE(s.form->Button2->isVisible());
    // Taken before the first toggle, to be compared with the bar after the controls have been
    // shown and hidden again.
    const auto hiddenLook = Panel1Children(s.form);

    QTest::keyClick(s.form, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    // Lets the posted layout work run, so that the positions read below are the final ones.
    QApplication::processEvents();
    ASSERT_TRUE(s.form->GeneratorControlsShown());
    // Every control shows inside the taller bar, and none overlaps the address field.
    EXPECT_GE(s.form->Panel1->height(), 118);
    for (QWidget* control : std::initializer_list<QWidget*>{
             s.form->Label2, s.form->ComboBox1, s.form->Label3, s.form->Edit2, s.form->Label6,
             s.form->RadioButton1, s.form->RadioButton2, s.form->Button2, s.form->Button3, s.form->Label5}) {
        EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
        EXPECT_TRUE(s.form->Panel1->rect().contains(control->geometry()))
            << control->objectName().toStdString();
        EXPECT_FALSE(control->geometry().intersects(s.form->Edit1->geometry()))
            << control->objectName().toStdString();
    }

    // The service's reply is itself a JSON text with the keys the prompt asks for. The table in it
    // is wdb_client, the name the program makes from the typed "client".
    const QString answer = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"html", "<html><body>顧客カード</body></html>"},
                                  {"sql", "CREATE TABLE wdb_client (id INTEGER PRIMARY KEY, name TEXT);"},
                                  {"field1_caption", "顧客名"},
                                  {"field1_name", "name"},
                                  {"field2_caption", "番号"},
                                  {"field2_name", "id"}})
            .toJson(QJsonDocument::Compact));
    s.chat.Answer(ChatReply::Content(answer));
    s.generate(QStringLiteral("顧客管理"), QStringLiteral("client"));

    // The whole list is compared, so a third box, or the two in another order, fails the test.
    EXPECT_EQ(s.dialogs, QStringList({QStringLiteral("アプリ生成を実行します。\nよろしいですか？"),
                                      QStringLiteral("生成完了")}));
    EXPECT_EQ(s.form->Label5->text(), QStringLiteral("shop.png"));
    ASSERT_EQ(s.chat.Requests().size(), 1u);
    const QByteArray body = s.chat.Requests()[0].body;
    // Shows two placeholders filled from one entry: "client" becomes client.html as the file name
    // and wdb_client as the table name.
    EXPECT_TRUE(body.contains(QStringLiteral("client.html として作り、テーブル wdb_client").toUtf8()))
        << body.left(400).toStdString();
    EXPECT_TRUE(body.contains("data:image/png;base64,"));
    // A byte order mark at the head of the page is dropped before the comparison, so the check is
    // about the page's text.
    EXPECT_EQ(QString::fromUtf8(s.f.dir.read(QStringLiteral("www/fmt/client.html"))).remove(QChar(0xFEFF)),
              QStringLiteral("<html><body>顧客カード</body></html>"));
    const QString menu = QString::fromUtf8(s.f.dir.read(QStringLiteral("www/fmt/menu.html")));
    // The menu links the file by its name and shows the typed title, so the two inputs end up in
    // different places.
    EXPECT_TRUE(menu.contains(QStringLiteral("client.html\">顧客管理</a></li>"))) << menu.toStdString();
    EXPECT_TRUE(s.form->Memo10->toPlainText().endsWith(QStringLiteral("client.html 生成完了")));

    // Hidden again, the bar looks as it did before.
    QTest::keyClick(s.form, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_FALSE(s.form->GeneratorControlsShown());
    EXPECT_EQ(s.form->Panel1->height(), 33);
    // Compares place and visibility child by child, so a control that was left moved or showing
    // would be found.
    EXPECT_EQ(Panel1Children(s.form), hiddenLook);
}

TEST(GeneratorOnScreen, TheSettingShowsTheControlsAtStart) {
    for (const QString& value : {QStringLiteral("1"), QStringLiteral("0")}) {
        // Stage writes the setting into the folder before the build, and here no shortcut is
        // pressed.
        GeneratorOnScreen s(std::map<QString, QString>{{QStringLiteral("Generator/ShowControls"), value}});
        s.showMainWindow();
        const bool asked = value == QStringLiteral("1");
        EXPECT_EQ(s.form->GeneratorControlsShown(), asked) << value.toStdString();
        EXPECT_EQ(s.form->Button2->isVisible(), asked);
        // With "0" the bar keeps the 33 it has when nothing is set; with "1" it grows to 124.
        EXPECT_EQ(s.form->Panel1->height(), asked ? 124 : 33);
    }
}

TEST(GeneratorOnScreen, AFailedGenerationLogsItsReasonWithoutTheKey) {
    GeneratorOnScreen s(
        std::map<QString, QString>{{QStringLiteral("Generator/ShowControls"), QStringLiteral("1")}});
    s.showMainWindow();
    // The service's error message repeats the key, so the program receives it in text that it is
    // about to log.
    s.chat.Answer(ChatReply::Error(401, QStringLiteral("Incorrect API key provided: ") + kKey));
    s.generate(QStringLiteral("顧客管理"), QStringLiteral("client"));

    EXPECT_EQ(s.dialogs.last(), QStringLiteral("生成失敗"));
    // The window's lines stay as they were.
    const QStringList memo = s.form->Memo10->toPlainText().split(u'\n');
    // The line before the last is read below, which needs at least two lines.
    ASSERT_GE(memo.size(), 2);
    EXPECT_TRUE(memo[memo.size() - 2].endsWith(QStringLiteral("  APIエラー発生")));
    EXPECT_EQ(memo.last(), QStringLiteral("生成失敗"));
    // The reason is in the log, the key masked.
    const QString log = s.f.logText();
    // The line break right after *** shows that the whole key was replaced, with no tail of it
    // left on the line.
    EXPECT_TRUE(log.contains(QStringLiteral(
        "GeneratePageFromImage - [Chat Error] HTTP=401 Unauthorized: Incorrect API key provided: ***\r\n")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(kKey));
    EXPECT_FALSE(s.form->Memo10->toPlainText().contains(kKey));
}
