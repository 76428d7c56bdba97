/*
 * Pins the exact texts exchanged with a chat completion service and how its answer is taken apart.
 * The tests cover cutting a long text to 30000 UTF-16 units, wrapping a text in a fixed user
 * message, and writing model, system text and user text into a compact JSON body. The reply reader
 * goes through choices, first choice, message and content, and names the first step that fails.
 * Expected texts are spelled out in full, so a changed character, member order or line break fails
 * a test.
 */
#include "review/FendrelRequest.h"
#include <gtest/gtest.h>

namespace {

// Added after the cut, so a shortened text is longer than 30000 units by the length of this note.
const QString kNote =
    QStringLiteral("\r\n\r\n【注記】チェック対象テキストが長いため、先頭部分のみを送信しています。");

TEST(CutReviewTextTest, LongTextsAreCutAndNoted) {
    // 30000 units is the longest text that passes unchanged; with 30001 the last unit is dropped
    // and the note added.
    const QString exact(30000, u'あ');
    EXPECT_EQ(CutReviewText(exact), exact);
    const QString longer = exact + QStringLiteral("い");
    EXPECT_EQ(CutReviewText(longer), exact + kNote);
}

TEST(CutReviewTextTest, ASurrogatePairAcrossTheLimitIsLeftOutWhole) {
    const QString emoji = QStringLiteral("😀"); // two UTF-16 units
    ASSERT_EQ(emoji.size(), 2);
    // The pair takes units 29999 and 30000 (counted from 1).
    const QString straddling = QString(29999, u'a') + emoji + QStringLiteral("b");
    // Counted from 0, the high half sits at index 29999 and the low half at 30000. A plain cut to
    // 30000 units would keep a lone high half, which is invalid UTF-16, so the cut moves back to
    // 29999.
    const QString cut = CutReviewText(straddling);
    EXPECT_EQ(cut, QString(29999, u'a') + kNote);
    EXPECT_TRUE(cut.isValidUtf16());
    // A pair that ends at the limit stays.
    const QString fitting = QString(29998, u'a') + emoji + QStringLiteral("b");
    // 29998 letters and the pair make exactly 30000 units, so just the b is dropped.
    EXPECT_EQ(CutReviewText(fitting), QString(29998, u'a') + emoji + kNote);
}

TEST(IsBlankTextTest, OnlyCodesBelow33CountAsBlank) {
    // A null string holds no character of code 33 or above, so it is blank.
    EXPECT_TRUE(IsBlankText(QString()));
    EXPECT_TRUE(IsBlankText(QStringLiteral(" \t\r\n\x01 ")));
    EXPECT_FALSE(IsBlankText(QStringLiteral("\u3000"))); // the ideographic space is text
    EXPECT_FALSE(IsBlankText(QStringLiteral("  x  ")));
}

TEST(FendrelUserMessageTest, PrefaceTextAndClosingSeparator) {
    const QString separator(40, u'-');
    const QString message = FendrelUserMessage(QStringLiteral("本文"));
    const QString preface = QStringLiteral("以下は、Webページ、LP、SNS投稿、広告文、会社案内、規約ページ等か"
                                           "ら抽出された表示テキストです。\r\n"
                                           "この内容について、法務確認が必要となり得る表現リスク、コンプライ"
                                           "アンス上の注意点、炎上リスク候補、表現修正を"
                                           "検討すべき候補を抽出してください。\r\n"
                                           "ただし、違法性の断定、法的判断、危険企業などの断定表現は避け、必"
                                           "ず「確認候補」「確認推奨」「修正検討」「専門家"
                                           "確認を推奨」などの表現で出力してください。\r\n\r\n"
                                           "【チェック対象テキスト】\r\n") +
                            separator + QStringLiteral("\r\n");
    EXPECT_EQ(preface.size(), 262);
    EXPECT_TRUE(message.startsWith(preface));
    EXPECT_TRUE(message.endsWith(QStringLiteral("【チェック対象テキスト】\r\n") + separator +
                                 QStringLiteral("\r\n本文\r\n") + separator + QStringLiteral("\r\n")));
    // After the preface come the text (2), its line break (2), the closing separator (40) and a
    // last line break (2): 308 units.
    EXPECT_EQ(message.size(), 262 + 2 + 2 + 40 + 2);
    EXPECT_EQ(message.count(QStringLiteral("\r\n")), 6 + 2);
}

TEST(FendrelRequestBodyTest, CompactMembersInOrderWithEscapedTexts) {
    const QString body = FendrelRequestBody(QStringLiteral(" gpt-4o "), QStringLiteral("行1\r\n\"行2\"\t\\"),
                                            QStringLiteral("u/\x01"));
    EXPECT_EQ(body, QStringLiteral(
                        "{\"model\":\" gpt-4o \",\"messages\":[{\"role\":\"system\",\"content\":"
                        "\"行1\\r\\n\\\"行2\\\"\\t\\\\\"},{\"role\":\"user\",\"content\":\"u/\\u0001\"}],"
                        "\"temperature\":0.2}"));
}

TEST(ReadFendrelAnswerTest, EachStepOfThePathIsChecked) {
    struct Case {
        const char* reply;
        const char* failure; // empty: found
        const char* answer;
    };
    // A JSON root that is no object is reported like unreadable JSON. Null content counts as found
    // and gives the text null; empty content is found too, so success must be read from found, not
    // from the answer. The first of two equal members wins.
    const Case cases[] = {
        {"not json", "JSON parse failed", ""},
        {"[1]", "JSON parse failed", ""},
        {"{}", "choices empty", ""},
        {R"({"choices":{}})", "choices empty", ""},
        {R"({"choices":[]})", "choices empty", ""},
        {R"({"choices":[1]})", "first choice error", ""},
        {R"({"choices":[{}]})", "message error", ""},
        {R"({"choices":[{"message":"x"}]})", "message error", ""},
        {R"({"choices":[{"message":{"role":"assistant"}}]})", "content empty", ""},
        {R"({"choices":[{"message":{"content":"答え\n"}},{"message":{"content":"2"}}]})", "", "答え\n"},
        {R"({"choices":[{"message":{"content":null}}]})", "", "null"},
        {R"({"choices":[{"message":{"content":""}}]})", "", ""},
        {R"({"choices":[{"message":{"content":"first","content":"second"}}]})", "", "first"},
        {R"({"choices":[{"message":{"Content":"x"}}]})", "content empty", ""},
    };
    for (const Case& c : cases) {
        const FendrelAnswer a = ReadFendrelAnswer(QString::fromUtf8(c.reply));
        const QString failure = QString::fromUtf8(c.failure);
        EXPECT_EQ(a.found, failure.isEmpty()) << c.reply;
        EXPECT_EQ(a.failure,
                  failure.isEmpty() ? QString() : QStringLiteral("CallChatGPTForFendrel: ") + failure)
            << c.reply;
        EXPECT_EQ(a.answer, QString::fromUtf8(c.answer)) << c.reply;
    }
}

} // namespace
