// The page generator as the main window builds it: a program folder staged from sample/, the
// fake chat-completion service answering with a page, and the generator controls driven as a
// user drives them.
#include "chat/ChatSettings.h"
#include "core/ProtectedSettings.h"
#include "filings/ReportWindow.h"
#include "generator/GeneratorRun.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/OpenDialog.h"
#include "tests/support/FakeChatServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/core/FormFixture.h"
#include "tests/support/core/OwnersProbe.h"
#include "tests/support/core/WindowProbe.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testsupport::ChatReply;
using testsupport::FormFixture;

namespace {

const QString kKey = "sk-wired-key-4711";

// The sample's program folder, its chat settings pointed at the fake service.
void StageSampleFolder(const FormFixture& f, const testsupport::FakeChatServer& chat) {
    // QFile::copy does not create folders, so both must exist before the files are copied into
    // them.
    QDir().mkpath(f.dir.file("tmp"));
    QDir().mkpath(f.dir.file("www/fmt"));
    for (const char* file : {"prompt1.txt", "tmp/card.html", "tmp/list.html", "www/fmt/menu.html"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(MORVEXA_SOURCE_DIR "/sample/") + file, f.dir.file(file)));
    // config.ini is not in the copy list above: it is edited in memory first and written once at
    // the end.
    QFile source(QStringLiteral(MORVEXA_SOURCE_DIR "/sample/config.ini"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QString config = QString::fromUtf8(source.readAll());
    // Replaces the whole line of a key, so whatever value the sample has is dropped:
    // SqlTimeLimit=... becomes SqlTimeLimit=4321. MultilineOption lets ^ and $ match at line ends
    // inside the text. A key the sample lacks fails here instead of leaving the setting unchanged.
    const auto set = [&](const QString& key, const QString& value) {
        const QRegularExpression line("^" + key + "=.*$", QRegularExpression::MultilineOption);
        ASSERT_TRUE(config.contains(line)) << key.toStdString();
        config.replace(line, key + "=" + value);
    };
    set("apiKey", testsupport::ProtectedSetting(kKey, kDefaultEntropy));
    set("model", "gpt-wired");
    set("BaseURL", chat.baseUrl());
    set("CAFile", chat.caFile());
    set("SqlTimeLimit", "4321");
    f.dir.write("config.ini", config.toUtf8());
}

// Follows messages[0].content[0].text. The content is a list of parts and the prompt is its first
// one.
QString SentText(const testsupport::HttpRequestRecord& request) {
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    return body["messages"].toArray()[0].toObject()["content"].toArray()[0].toObject()["text"].toString();
}

// Message boxes answered Yes and the open dialog answered with a picture, for the test's length.
struct AnsweredDialogs {
    // The text of each message box in the order shown, so a test can compare the whole sequence at
    // once.
    QStringList texts;
    explicit AnsweredDialogs(const QString& picture) {
        // The function keeps a pointer to this object, so the object has to stay where it is until
        // the destructor takes the function off again.
        plat::SetDialogAnswerer([this](const QString&, const QString& text, plat::DialogButtons) {
            texts << text;
            return plat::DialogResult::Yes;
        });
        plat::SetOpenDialogAnswerer([picture] { return std::optional<QString>(picture); });
    }
    // Empty functions replace both answerers before texts is destroyed; a later dialog would
    // otherwise write into a dead list.
    ~AnsweredDialogs() {
        plat::SetDialogAnswerer({});
        plat::SetOpenDialogAnswerer({});
    }
};

// Sends one key press for each character instead of calling setText, so the field's own key
// handling sees and can refuse each of them. The character travels in the event's text; the key
// code stays unknown.
void Type(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

} // namespace

TEST(GeneratorWiring, TheWindowsControlsWriteThePageAndTheMenuEntry) {
    FormFixture f;
    // Needed before staging, since its address and certificate file are written into config.ini.
    testsupport::FakeChatServer chat;
    StageSampleFolder(f, chat);
    TForm1* form = f.build();
    // The filings window, built and handed as the program's entry does it.
    ReportSetup setup;
    setup.chat = ReadChatSettings(*WindowProbe::ini(*form));
    setup.chatApiKey = WindowProbe::settings(*form).apiKey;
    TChatGPT report(nullptr, setup);
    form->SetReportWindow(&report);
    ASSERT_NE(OwnersProbe::generator(WindowProbe::owners(*form)), nullptr);
    EXPECT_EQ(OwnersProbe::generator(WindowProbe::owners(*form))->ReportWindow(), &report);
    // 4321 differs from the 5000 that a window without settings gets, so it can only have come
    // from the staged config.ini.
    EXPECT_EQ(OwnersProbe::generator(WindowProbe::owners(*form))->settings().sqlBudget.timeLimitMs, 4321);

    // The controls as the layout has them: the buttons hidden, the fields below the panel's
    // visible 33 pixels.
    const auto layoutAsDesigned = [&] {
        // isHidden tells whether the widget itself was hidden, which does not depend on the form
        // being on screen as isVisible would.
        for (QWidget* hidden : std::initializer_list<QWidget*>{form->Button2, form->Button3,
                                                               form->RadioButton1, form->RadioButton2})
            EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
        for (QWidget* shown : std::initializer_list<QWidget*>{form->ComboBox1, form->Edit2, form->Label5,
                                                              form->Memo10, form->ProgressBar1})
            EXPECT_FALSE(shown->isHidden()) << shown->objectName().toStdString();
        EXPECT_GE(form->ComboBox1->y(), 33);
        EXPECT_EQ(form->Edit2->y(), 72);
    };
    // Checked here and once more after the run, so the run must leave the layout as it found it.
    layoutAsDesigned();
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_EQ(form->ComboBox1->currentText(), "");

    const QString picture = f.dir.file("shop.png");
    // The PNG signature followed by plain text, which is enough for the request below to carry it
    // as image/png.
    f.dir.write("shop.png", "\x89PNG\r\n\x1a\nPIXELS");
    AnsweredDialogs dialogs(picture);
    // The chosen entry later becomes the link text in the menu. findText gives -1 for an entry
    // that is not there, which would leave nothing selected.
    form->ComboBox1->setCurrentIndex(form->ComboBox1->findText(QString::fromUtf8("商品管理")));
    // The field takes i, t, e and m and refuses the capital E and the digit 1, leaving "item".
    // That name returns below in item.html and itemlist.html.
    Type(form->Edit2, "itEem1");
    EXPECT_EQ(form->Edit2->text(), "item");
    // Opens the file dialog, which the answerer answers with the full path; the label shows only
    // the file name.
    form->Button3->click();
    EXPECT_EQ(form->Label5->text(), "shop.png");
    // The service's answer holds all parts of the result: html is the page, sql creates and fills
    // the table, and the field captions become the column heads of the list page.
    const QString answer = QString::fromUtf8(
        QJsonDocument(
            QJsonObject{{"html", "<html><body>商品カード</body></html>"},
                        {"sql", "CREATE TABLE wdb_item (id INTEGER PRIMARY KEY, name TEXT, price "
                                "INTEGER); INSERT INTO wdb_item (name, price) VALUES ('りんご', 120);"},
                        {"field1_caption", "商品名"},
                        {"field1_name", "name"},
                        {"field2_caption", "価格"},
                        {"field2_name", "price"}})
            .toJson(QJsonDocument::Compact));
    chat.Answer(ChatReply::Content(answer));
    // The run is over when click returns, so the checks can follow without waiting.
    form->Button2->click();

    // The question before the run, answered Yes, and the notice after it. An error box would make
    // the list differ.
    EXPECT_EQ(dialogs.texts, QStringList({"アプリ生成を実行します。\nよろしいですか？", "生成完了"}));
    // The request: the window's decrypted key, its model and the sample's prompt with the picture.
    const auto requests = chat.Requests();
    // An ASSERT, because the lines below index requests[0].
    ASSERT_EQ(requests.size(), 1u);
    // config.ini holds the key in protected form, the header must hold it in plain form. The line
    // breaks on both sides make sure nothing else stands in the header's value.
    EXPECT_TRUE(requests[0].head.contains(("\r\nAuthorization: Bearer " + kKey + "\r\n").toUtf8()));
    EXPECT_TRUE(requests[0].body.startsWith(R"({  "model":"gpt-wired",)")) << requests[0].body.toStdString();
    // Without this check an empty prompt would equal an empty sent text and the comparison below
    // would prove nothing.
    EXPECT_FALSE(WindowProbe::promptText(*form).isEmpty());
    EXPECT_EQ(SentText(requests[0]),
              WindowProbe::promptText(*form)); // the sample's prompt has no placeholders
    EXPECT_TRUE(requests[0].body.contains("data:image/png;base64,"));

    // The page, the list page from the sample's template and the two menu entries.
    EXPECT_EQ(QString::fromUtf8(f.dir.read("www/fmt/item.html")).remove(QChar(0xFEFF)),
              QString::fromUtf8("<html><body>商品カード</body></html>"));
    const QString listPage = QString::fromUtf8(f.dir.read("www/fmt/itemlist.html"));
    EXPECT_TRUE(listPage.contains("<th>商品名</th><th>価格</th>")) << listPage.toStdString();
    EXPECT_TRUE(listPage.contains("data-table=\"wdb_item\""));
    const QString menu = QString::fromUtf8(f.dir.read("www/fmt/menu.html"));
    // The shared start of both links. The marker line stays in the menu, followed by the page's
    // entry and then by the list page's.
    const QString link = "\t\t\t\t<li><a href=\"<#GlobalValue_BaseURL>webdb?-fmt=index.html&-tok_fmt1=";
    EXPECT_TRUE(menu.contains("<!-- MENU_ADD -->\r\n" + link + "item.html\">商品管理</a></li>\r\n" + link +
                              "itemlist.html\">商品管理(一覧)</a></li>\r\n"))
        << menu.toStdString();

    // The window's log memo tells the run; the key reaches no log.
    const QString memo = form->Memo10->toPlainText();
    // Only the start and the end of the memo are fixed; the lines between them may vary.
    EXPECT_TRUE(memo.startsWith("ChatGPT準備\nアプリ生成を開始\nitem.html 生成中\n")) << memo.toStdString();
    EXPECT_TRUE(memo.endsWith("item.html 生成完了"));
    EXPECT_FALSE(memo.contains(kKey));
    EXPECT_FALSE(f.logText().contains(kKey));
    // 22 characters reach just past the table name and its blank: 6 + 1 + 5 + 1 + 8 + 1.
    EXPECT_EQ(report.generatorExchange().FGeneratedSql.left(22), "CREATE TABLE wdb_item ");
    // The bar is back at its start and the button usable, which the second click below relies on.
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_TRUE(form->Button2->isEnabled());
    layoutAsDesigned();

    // The table now exists: the same name is refused.
    form->Button2->click();
    // The count of requests is still 1, so the name was refused before anything was sent.
    EXPECT_TRUE(dialogs.texts.last().contains("既存テーブル: wdb_item"));
    EXPECT_EQ(chat.Requests().size(), 1u);
    // report is a local of this test, so the form must let go of it before it is destroyed.
    form->SetReportWindow(nullptr);
}

TEST(GeneratorWiring, AWindowWhoseSettingsAreMissingStillHasItsGenerator) {
    FormFixture f; // an empty program folder: no prompt, no key
    TForm1* form = f.build();
    ASSERT_NE(OwnersProbe::generator(WindowProbe::owners(*form)), nullptr);
    EXPECT_EQ(OwnersProbe::generator(WindowProbe::owners(*form))->settings().apiKey, "");
    EXPECT_EQ(OwnersProbe::generator(WindowProbe::owners(*form))->settings().chat.baseUrl,
              "https://api.openai.com");
    // Nothing was staged here, so this and the service address above are the defaults used when
    // config.ini gives no value.
    EXPECT_EQ(OwnersProbe::generator(WindowProbe::owners(*form))->settings().sqlBudget.timeLimitMs, 5000);
    // Both folders are set although nothing staged them, and both end in a slash.
    EXPECT_EQ(OwnersProbe::generator(WindowProbe::owners(*form))->settings().folders.tmp, f.dir.file("tmp/"));
    EXPECT_EQ(OwnersProbe::generator(WindowProbe::owners(*form))->settings().folders.wwwFmt,
              f.dir.file("www/fmt/"));
    // No SetReportWindow call was made in this test, and the generator has to exist without one.
    EXPECT_EQ(OwnersProbe::generator(WindowProbe::owners(*form))->ReportWindow(), nullptr);
}
