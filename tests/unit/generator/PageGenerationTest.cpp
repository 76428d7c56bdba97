// The generated page from the reply: files, members, log lines and failures.
#include "generator/PageGeneration.h"
#include "generator/PageRequestText.h"
#include "tests/support/PaintProbe.h"
#include "tests/unit/generator/GeneratorFixture.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStatusBar>
#include <gtest/gtest.h>

using gentest::Answer;
using gentest::GeneratorFixture;
using gentest::kBom;
using testsupport::ChatReply;

namespace {

// Runs one generation with a wait of at most 2000 ms. The template path names no file, so the
// template is empty text. Page kind, key, model and output folder are not arguments: the
// generation takes them from the window's exchange values, which a test changes before the call.
bool Generate(GeneratorFixture& f, const QString& picture, const QString& table = "item") {
    PageGeneration generation(*f.window, f.Settings(2000), f.dir.path());
    return generation.GeneratePageFromImage(picture, "p *****FileName*****", f.dir.file("tmp/none.html"),
                                            table);
}

} // namespace

TEST(PageGeneration, ACardRunWritesThePageTheReplyAndTheAnswer) {
    GeneratorFixture f;
    // Japanese text in the page shows that the file is written as UTF-8.
    const QString answer = Answer(QString::fromUtf8("<html>商品</html>"), "CREATE TABLE wdb_item(a)");
    f.chat.Answer(ChatReply::Content(answer));
    const QString picture = f.Picture();
    ASSERT_TRUE(Generate(f, picture));

    EXPECT_EQ(f.dir.read("www/fmt/item.html"), kBom + QString::fromUtf8("<html>商品</html>").toUtf8());
    // Searched by its ending, since the name begins with digits that differ from run to run.
    const QString replyFile = f.OutputFile("_response.json");
    const QString answerFile = f.OutputFile("_result.txt");
    ASSERT_FALSE(replyFile.isEmpty());
    // The name has groups of eight, six and three digits, which keep the files of successive runs
    // apart.
    EXPECT_TRUE(QFileInfo(replyFile).fileName().contains(
        QRegularExpression("^webapp_from_image_\\d{8}_\\d{6}_\\d{3}_")));
    // The reply is stored with the bytes as received, the answer as the text taken out of it. The
    // first still has the answer as an escaped JSON string, the second is the model's own object.
    EXPECT_EQ(f.dir.read("output/" + QFileInfo(replyFile).fileName()),
              kBom + ChatReply::Content(answer).body);
    EXPECT_EQ(f.dir.read("output/" + QFileInfo(answerFile).fileName()), kBom + answer.toUtf8());
    EXPECT_EQ(f.window->generatorExchange().FGeneratedSql, "CREATE TABLE wdb_item(a)");
    EXPECT_EQ(f.window->generatorExchange().FField1Caption, QString::fromUtf8("名称"));
    EXPECT_EQ(f.window->generatorExchange().FField2Name, "price");
    // The log memo of the window shows the answer text, not the whole reply.
    EXPECT_EQ(f.window->memoLog->toPlainText(), answer);
    EXPECT_EQ(f.window->sb->currentMessage(), QString::fromUtf8("完了"));
    // The full list fixes the order of the steps: the picture is encoded before the JSON is built,
    // and the page's line comes before those of the two answer files. A new log line in the
    // generation has to be added here.
    EXPECT_EQ(f.LogTexts(),
              QStringList({"開始", "画像: " + picture, "プロンプト作成完了", "画像読込開始",
                           "画像Base64変換完了", "JSON組立開始", "API送信開始", "API応答受信完了",
                           "応答解析開始", "本文抽出完了", "HTML: " + f.Folders().wwwFmt + "item.html",
                           "保存完了", "JSON: " + replyFile, "TEXT: " + answerFile, "完了"}));
}

TEST(PageGeneration, AListRunNamesItsPageAfterTheList) {
    GeneratorFixture f;
    // The kind decides the file name: "item" becomes itemlist.html for a list and item.html for a
    // card.
    f.window->generatorExchange().FPageKind = "list";
    f.chat.Answer(ChatReply::Content(Answer("<p>list</p>", "")));
    ASSERT_TRUE(Generate(f, f.Picture()));
    EXPECT_EQ(f.dir.read("www/fmt/itemlist.html"), kBom + "<p>list</p>");
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("www/fmt/item.html")));
}

TEST(PageGeneration, MembersAreReadAsTextFirstOfDuplicatesWinning) {
    GeneratorFixture f;
    // Written out by hand because the member "html" occurs twice. The first value wins, so the
    // page is "first".
    f.chat.Answer(ChatReply::Content(R"({"html":"first","html":"second","sql":["a","b"],"field1_name":3})"));
    ASSERT_TRUE(Generate(f, f.Picture()));
    EXPECT_EQ(f.dir.read("www/fmt/item.html"), kBom + "first");
    // An array gives empty text rather than its JSON, a number gives its digits, and a missing
    // member gives empty text. None of these makes the generation fail.
    EXPECT_EQ(f.window->generatorExchange().FGeneratedSql, "");
    EXPECT_EQ(f.window->generatorExchange().FField1Name, "3");
    EXPECT_EQ(f.window->generatorExchange().FField1Caption, "");
}

TEST(PageGeneration, FailuresEndWithTheirLogLineAndFalse) {
    // The rows end at three depths: the service's error, a reply without content, and an answer
    // that cannot become a page.
    const struct {
        const char* name;
        testsupport::HttpReply reply;
        // Compared exactly: "Card" with a capital is no known kind, and the generation ends with
        // an exception that is turned into a log line.
        QString pageKind;
        bool outputFolderMissing;
        QString lastLine; // a prefix
        // The answer is saved before it is judged, so a wrong answer can still be read in the
        // output folder. The null row shows this: null content is taken as the text "null", passes
        // the extraction and fails as a JSON object. A code fence around the object is not removed
        // either.
        bool answerFilesWritten;
    } cases[] = {
        {"401", ChatReply::Error(401, "Incorrect API key provided"), "card", false, "APIエラー発生", false},
        {"empty choices", ChatReply::EmptyChoices(), "card", false, "本文抽出失敗", false},
        {"not json", ChatReply::NotJson(), "card", false, "本文抽出失敗", false},
        // An answer that is not one JSON object carries no page.
        {"null content", ChatReply::NullContent(), "card", false, "応答がJSONオブジェクトではありません",
         true},
        {"code fence", ChatReply::Content("```json\n{\"html\":\"x\"}\n```"), "card", false,
         "応答がJSONオブジェクトではありません", true},
        {"array answer", ChatReply::Content("[{\"html\":\"x\"}]"), "card", false,
         "応答がJSONオブジェクトではありません", true},
        {"kind Card", ChatReply::Content(Answer("x", "s")), "Card", false, "例外: ", true},
        {"no page folder", ChatReply::Content(Answer("x", "s")), "card", true, "例外: ", true},
    };
    for (const auto& c : cases) {
        GeneratorFixture f;
        f.window->generatorExchange().FPageKind = c.pageKind;
        // The missing folder is not created; writing the page fails and ends in the exception
        // line.
        if (c.outputFolderMissing)
            f.window->generatorExchange().FOutputFolder = f.dir.file("no/such/");
        f.chat.Answer(c.reply);
        EXPECT_FALSE(Generate(f, f.Picture())) << c.name;
        EXPECT_TRUE(f.LogTexts().last().startsWith(c.lastLine))
            << c.name << ": " << f.LogTexts().last().toStdString();
        EXPECT_EQ(!f.OutputFile("_result.txt").isEmpty(), c.answerFilesWritten) << c.name;
        EXPECT_FALSE(QFileInfo::exists(f.dir.file("www/fmt/item.html"))) << c.name;
    }
}

TEST(PageGeneration, APictureThatIsNoFileSendsNothing) {
    GeneratorFixture f;
    // A path of blanks alone counts as empty and gets the message for that.
    EXPECT_FALSE(Generate(f, "   "));
    EXPECT_EQ(f.LogTexts(), QStringList({"開始", "画像パスが空です"}));
    // LogTexts reads this memo, so it is emptied between the attempts.
    f.memo->clear();
    // The folder tmp exists but is no file, which is treated like a missing picture.
    EXPECT_FALSE(Generate(f, f.dir.file("tmp")));
    EXPECT_EQ(f.LogTexts().last(), "画像ファイルが存在しません: " + f.dir.file("tmp"));
    f.memo->clear();
    // With an empty key the log ends at the finished prompt: the request gives up before it reads
    // the picture and adds no line of its own.
    f.window->generatorExchange().FChatApiKey = "";
    EXPECT_FALSE(Generate(f, f.Picture()));
    EXPECT_EQ(f.LogTexts().last(), "プロンプト作成完了");
    // Counts over all three attempts of this test.
    EXPECT_EQ(f.chat.Requests().size(), 0u);
}

TEST(PageGeneration, ATimeOutIsAFailureThatNamesItAndNotTheKey) {
    GeneratorFixture f;
    f.chat.Answer(ChatReply::NeverAnswer());
    // Built here and not through Generate, whose wait of 2000 ms would make the test longer.
    PageGeneration generation(*f.window, f.Settings(300), f.dir.path());
    // The request throws on a time-out. The generation catches this, logs it and returns false, so
    // its caller has one kind of failure to handle.
    EXPECT_FALSE(generation.GeneratePageFromImage(f.Picture(), "p", "", "item"));
    EXPECT_TRUE(f.LogTexts().last().startsWith("例外: HTTP: ")) << f.LogTexts().last().toStdString();
    EXPECT_FALSE(f.memo->toPlainText().contains("sk-test-key-0123"));
}

TEST(PageGeneration, TheRequestPaintsTheWindowsUnderTheBusyCursorWhileItWaits) {
    GeneratorFixture f;
    testsupport::HttpReply slow = ChatReply::Content(Answer("<p>x</p>", ""));
    // The delay gives the request a stretch of waiting in which a paint can happen; an immediate
    // reply might leave none.
    slow.delayMs = 300;
    f.chat.Answer(slow);
    const QString picture = f.Picture();
    testsupport::PaintProbe probe;
    // Each log line lets the message loop run; the post follows the line that announces it.
    QObject::connect(f.memo.get(), &QPlainTextEdit::textChanged, &probe, [&] {
        // Marked just at the line before the post, so a repaint is pending when the waiting
        // begins. An earlier mark could be painted between two log lines and prove nothing about
        // the request. The probe is the connection's context, so the connection ends with it.
        if (f.memo->toPlainText().endsWith(QString::fromUtf8("API送信開始")))
            probe.Dirty();
    });
    ASSERT_TRUE(Generate(f, picture));
    // At least one, as the number of paints depends on the window system and on timing.
    EXPECT_GE(probe.busyPaints, 1) << probe.paints << " paints";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(PageGeneration, ReplyContentPath) {
    const struct {
        // Content that is no string is returned as it is written: null as "null" and 12.50 with
        // its last zero, which a conversion to a number would lose. A missing step, or an object
        // where the array belongs, gives empty text, which the generation reports as a failed
        // extraction.
        const char* reply;
        const char* content;
    } cases[] = {
        {R"({"choices":[{"message":{"content":"a"}}]})", "a"},
        {R"({"choices":[{"message":{"content":null}}]})", "null"},
        {R"({"choices":[{"message":{"content":12.50}}]})", "12.50"},
        {R"({"choices":[{"message":{}}]})", ""},
        {R"({"choices":[{"text":"a"}]})", ""},
        {R"({"choices":[]})", ""},
        {R"({"choices":{"message":{"content":"a"}}})", ""},
        {R"([{"choices":[]}])", ""},
        {"not json", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractReplyContent(c.reply), c.content) << c.reply;
}
