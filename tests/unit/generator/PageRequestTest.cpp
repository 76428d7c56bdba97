// The page request: its exact bytes on the wire, its error texts and its time-out.
#include "core/JsonText.h"
#include "filings/ReportWindow.h"
#include "generator/PageGeneration.h"
#include "generator/PageRequestText.h"
#include "platform/text/Exception.h"
#include "tests/support/core/ReportWindowProbe.h"
#include "tests/unit/generator/GeneratorFixture.h"

#include <gtest/gtest.h>

using gentest::GeneratorFixture;
using testsupport::ChatReply;

TEST(PageRequest, SendsThePromptTemplateAndPictureAsOneExactRequest) {
    GeneratorFixture f;
    // The blanks around the model name must not reach the request; the expected body has "gpt-4o".
    f.window->generatorExchange().FModelName = "  gpt-4o  ";
    // The upper-case extension has to give image/jpeg, and the three bytes "abc" encode to YWJj
    // without padding.
    const QString picture = f.Picture("pic.JPG", "abc");
    // A BOM, quotes, a tab and a backslash in one line: the BOM must be dropped, the rest escaped.
    // The file has no line end, yet the sent text ends in \r\n, as the template is passed on line
    // by line.
    f.dir.write("tmp/card_tmp.html", gentest::kBom + "<h1 class=\"t\">\t*****TableName*****</h1>\\");
    f.chat.Answer(ChatReply::Content("{}"));

    PageGeneration generation(*f.window, f.Settings(), f.dir.path());
    const QString reply = generation.RequestPageFromImage(
        picture, QString::fromUtf8("作成: *****FileName***** / *****TableName*****\n*****template*****"),
        f.dir.file("tmp/card_tmp.html"), "item");

    const auto requests = f.chat.Requests();
    // Ends the test here when nothing was sent, since the first request is read next.
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/chat/completions");
    EXPECT_TRUE(request.head.contains("\r\nContent-Type: application/json\r\n"))
        << request.head.toStdString();
    EXPECT_TRUE(request.head.contains("\r\nAccept: application/json\r\n"));
    EXPECT_TRUE(request.head.contains("\r\nAuthorization: Bearer sk-test-key-0123\r\n"));
    // Compared byte for byte, blanks included, so a change to the layout of the body shows here.
    // In the raw string \n stands for two characters, the JSON escape. The placeholder inside the
    // template stays as it is, because the names are filled in before the template is inserted.
    const QByteArray expected =
        R"BODY({  "model":"gpt-4o",  "temperature":0.2,  "max_tokens":4000,  "messages":[    {      "role":"user",      "content":[        {"type":"text","text":"作成: item.html / wdb_item\n<h1 class=\"t\">\t*****TableName*****</h1>\\\r\n"},        {"type":"image_url","image_url":{"url":"data:image/jpeg;base64,YWJj"}}      ]    }  ]})BODY";
    EXPECT_EQ(request.body, expected);

    // The caller gets the whole reply body; taking the content out of it is a later step.
    EXPECT_EQ(reply, QString::fromUtf8(ChatReply::Content("{}").body));
    EXPECT_EQ(f.LogTexts(), QStringList({"画像読込開始", "画像Base64変換完了", "JSON組立開始", "API送信開始",
                                         "API応答受信完了"}));
    // The request also leaves the key in the window for the report.
    EXPECT_EQ(ReportWindowProbe::reportApiKey(*f.window), "sk-test-key-0123");
}

TEST(PageRequest, PromptFollowsThePageKindAndAMissingTemplateIsEmpty) {
    const QString prompt = "*****FileName*****|*****FileName*****|*****TableName*****|*****template*****";
    // Each occurrence is replaced, not just the first. The list kind turns "item" into
    // itemlist.html, while the table is wdb_item for both kinds.
    EXPECT_EQ(PagePrompt(prompt, "list", "item", ""), "itemlist.html|itemlist.html|wdb_item|");
    // The placeholder that came with the template is left alone, so text from a template is never
    // filled a second time.
    EXPECT_EQ(PagePrompt(prompt, "card", "item", "T *****FileName*****"),
              "item.html|item.html|wdb_item|T *****FileName*****");
    // Any kind but the exact words gives an empty prompt rather than a default.
    EXPECT_EQ(PagePrompt(prompt, "Card", "item", "T"), "");
    EXPECT_EQ(PagePrompt(prompt, "", "item", "T"), "");

    GeneratorFixture f; // a template path without a file removes the placeholder, and it still goes out
    f.window->generatorExchange().FPageKind = "list";
    PageGeneration generation(*f.window, f.Settings(), f.dir.path());
    generation.RequestPageFromImage(f.Picture(), "[*****template*****]", f.dir.file("tmp/none.html"), "item");
    ASSERT_EQ(f.chat.Requests().size(), 1u);
    EXPECT_TRUE(f.chat.Requests()[0].body.contains(R"("text":"[]")"));
}

TEST(PageRequest, ErrorTextsAndTheKeyLeftForTheReport) {
    GeneratorFixture f;
    PageGeneration generation(*f.window, f.Settings(), f.dir.path());

    f.window->generatorExchange().FChatApiKey = "";
    // The key is checked first, so nothing is logged. It is handed to the window all the same,
    // which is why the report's key is empty afterwards.
    EXPECT_EQ(generation.RequestPageFromImage(f.Picture(), "p", "", "item"), "[ERROR] OPENAI_API_KEY 未設定");
    EXPECT_EQ(ReportWindowProbe::reportApiKey(*f.window), "");
    EXPECT_TRUE(f.LogTexts().isEmpty());

    f.window->generatorExchange().FChatApiKey = "sk-2";
    // An empty file can be read but encodes to nothing, so the log has the line for reading and
    // none for the finished encoding.
    EXPECT_EQ(generation.RequestPageFromImage(f.Picture("empty.png", ""), "p", "", "item"),
              "[ERROR] 画像のBase64変換に失敗しました");
    EXPECT_EQ(f.LogTexts(), QStringList({"画像読込開始"}));
    EXPECT_EQ(ReportWindowProbe::reportApiKey(*f.window), "sk-2");
    // A file that cannot be read throws, while the failures above come back as an [ERROR] text; a
    // caller has to handle both ways.
    EXPECT_THROW(generation.RequestPageFromImage(f.dir.file("missing.png"), "p", "", "item"),
                 plat::Exception);
    EXPECT_EQ(f.chat.Requests().size(), 0u);

    const auto error = ChatReply::Error(401, "Incorrect API key provided");
    f.chat.Answer(error);
    // Status, reason and, on the next line, the body of the reply unchanged, so the text can hold
    // whatever the service wrote.
    EXPECT_EQ(generation.RequestPageFromImage(f.Picture(), "p", "", "item"),
              "[Chat Error] HTTP=401 Unauthorized\n" + QString::fromUtf8(error.body));
    EXPECT_EQ(f.LogTexts().last(), "APIエラー発生");

    // The redirect is reported, not followed. The relative target "/moved" appears completed with
    // the service's address.
    f.chat.Answer(ChatReply::Redirect(302, "/moved"));
    EXPECT_TRUE(generation.RequestPageFromImage(f.Picture(), "p", "", "item")
                    .startsWith("[Chat Error] HTTP=302 Found (Location: " + f.chat.baseUrl() + "/moved)\n"));

    // A good body with status 201 is still an error: another code from the success range is not
    // accepted in place of 200.
    auto created = ChatReply::Content("{}");
    created.status = 201;
    created.reason = "Created";
    f.chat.Answer(created);
    EXPECT_TRUE(generation.RequestPageFromImage(f.Picture(), "p", "", "item")
                    .startsWith("[Chat Error] HTTP=201 Created\n"));
}

TEST(PageRequest, AServiceThatNeverAnswersEndsAtTheResponseTimeout) {
    GeneratorFixture f;
    f.chat.Answer(ChatReply::NeverAnswer());
    PageGeneration generation(*f.window, f.Settings(300), f.dir.path());
    // Unlike an error status, a time-out is thrown. The last log line is the one for sending, as
    // no reply line follows it.
    EXPECT_THROW(generation.RequestPageFromImage(f.Picture(), "p", "", "item"), plat::Exception);
    EXPECT_EQ(f.LogTexts().last(), "API送信開始");
}

TEST(PageRequest, MediaTypeByExtension) {
    // The last extension of the file name decides, whatever its case. A dot in a folder name does
    // not count, and an unknown extension falls back to the general binary type.
    const struct {
        const char* path;
        const char* type;
    } cases[] = {{"/a/b.png", "image/png"},
                 {"/a/B.JPG", "image/jpeg"},
                 {"x.jpeg", "image/jpeg"},
                 {"x.WebP", "image/webp"},
                 {"x.gif", "image/gif"},
                 {"x.bmp", "application/octet-stream"},
                 {"/a.png/noext", "application/octet-stream"},
                 {"x.png.txt", "application/octet-stream"}};
    for (const auto& c : cases)
        EXPECT_EQ(MimeTypeOfFile(c.path), c.type) << c.path;
}

TEST(PageRequest, BasicQuotingAndBase64) {
    EXPECT_EQ(JsonQuoteBasic(QString::fromUtf8("a\"b\\c\r\n\t\b\f\x01/日本")),
              QString::fromUtf8("\"a\\\"b\\\\c\\r\\n\\t\\u0008\\u000C\\u0001/日本\""));
    EXPECT_EQ(JsonQuoteBasic(""), "\"\"");
    EXPECT_EQ(EncodeBase64(""), "");
    // 100,000 bytes give 133,336 characters. Encoders for mail break such text into lines, but a
    // raw line break inside a JSON string would make the request invalid.
    const QByteArray big(100000, '\xff');
    const QString encoded = EncodeBase64(big);
    EXPECT_FALSE(encoded.contains('\n'));
    EXPECT_EQ(QByteArray::fromBase64(encoded.toLatin1()), big);
}

TEST(PageRequest, ThePageRequestSendsNoUserAgent) {
    GeneratorFixture f;
    f.chat.Answer(ChatReply::Content("{}"));
    PageGeneration generation(*f.window, f.Settings(), f.dir.path());
    generation.RequestPageFromImage(f.Picture(), "p", "", "item");
    ASSERT_EQ(f.chat.Requests().size(), 1u);
    const QByteArray head = f.chat.Requests()[0].head;
    // Compared in lower case, since header names may be written in either case.
    EXPECT_FALSE(head.toLower().contains("user-agent")) << head.toStdString();
    // The line break in front ties the match to the start of a header line; a second key header
    // would make the count two.
    EXPECT_EQ(head.count("\r\nAuthorization: "), 1);
}
