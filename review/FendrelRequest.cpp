/*
 * Builds the text of a review request and reads the answer out of the reply. A long text is
 * shortened by CutReviewText and framed by FendrelUserMessage, and the result becomes the user
 * message of FendrelRequestBody. The functions keep no state and do not call each other, so the
 * caller chains them. ReadFendrelAnswer handles the other direction.
 */
#include "review/FendrelRequest.h"

#include "chat/ChatReply.h"
#include "core/JsonText.h"
#include "platform/text/Text.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kSeparator = QString(40, QLatin1Char('-'));

QString CutNote() {
    return QStringLiteral("\r\n\r\n【注記】チェック対象テキストが長いため、先頭部分のみを送信しています。");
}

QString Preface() {
    return QStringLiteral("以下は、Webページ、LP、SNS投稿、広告文、会社案内、規約ページ等から抽出された表示テ"
                          "キストです。") +
           kCrLf +
           QStringLiteral("この内容について、法務確認が必要となり得る表現リスク、コンプライアンス上の注意点、"
                          "炎上リスク候補、"
                          "表現修正を検討すべき候補を抽出してください。") +
           kCrLf +
           QStringLiteral("ただし、違法性の断定、法的判断、危険企業などの断定表現は避け、必ず「確認候補」「確"
                          "認推奨」「修正検討」"
                          "「専門家確認を推奨」などの表現で出力してください。") +
           kCrLf + kCrLf + QStringLiteral("【チェック対象テキスト】") + kCrLf + kSeparator + kCrLf;
}

} // namespace

bool IsBlankText(const QString& text) {
    return plat::TrimControl(text).isEmpty();
}

QString CutReviewText(const QString& text) {
    if (text.size() <= kFendrelMaxTextUnits)
        return text;
    // Reading the unit at this index below is in range, because the text is longer than the limit
    // here.
    qsizetype length = kFendrelMaxTextUnits;
    // With a pair at indexes 29999 and 30000 the cut moves to 29999 units, so no lone half is sent
    // on.
    if (text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        --length;
    // The note comes on top of the limit, so a cut text can exceed 30000 units.
    return text.left(length) + CutNote();
}

QString FendrelUserMessage(const QString& reviewText) {
    return Preface() + reviewText + kCrLf + kSeparator + kCrLf;
}

// JsonQuote supplies the quotes around each value, which is why the literals here have none.
QString FendrelRequestBody(const QString& model, const QString& systemMessage, const QString& userMessage) {
    return QStringLiteral("{\"model\":") + JsonQuote(model) +
           QStringLiteral(",\"messages\":[{\"role\":\"system\",\"content\":") + JsonQuote(systemMessage) +
           QStringLiteral("},{\"role\":\"user\",\"content\":") + JsonQuote(userMessage) +
           QStringLiteral("}],\"temperature\":0.2}");
}

FendrelAnswer ReadFendrelAnswer(const QString& reply) {
    const ChatContent content = ReadChatContent(reply);
    FendrelAnswer result;
    // Changes the shared result and returns a copy of it; found stays false on these paths.
    const auto fail = [&result](const char* step) {
        result.failure = QStringLiteral("CallChatGPTForFendrel: ") + QLatin1String(step);
        return result;
    };
    // There is no default case: a new step without its own case would drop out of the switch and
    // be reported as found.
    switch (content.step) {
    case ChatContentStep::Found:
        break;
    case ChatContentStep::NotAnObject:
        return fail("JSON parse failed");
    case ChatContentStep::NoChoices:
        return fail("choices empty");
    case ChatContentStep::FirstChoiceNotAnObject:
        return fail("first choice error");
    case ChatContentStep::NoMessage:
        return fail("message error");
    case ChatContentStep::NoContent:
        return fail("content empty");
    }
    result.found = true;
    result.answer = content.text;
    return result;
}
