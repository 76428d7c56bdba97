// The review request: one text and the review prompt sent to the chat-completion service.
#include "core/ChatLogFile.h"
#include "platform/text/Exception.h"
#include "review/ComplianceReview.h"
#include "review/FendrelRequest.h"

FendrelOutcome ComplianceReview::CallChatGPTForFendrel(const QString& promptText, const QString& reviewText) {
    window_.WriteLogLine(QStringLiteral("CallChatGPTForFendrel:Start"));
    const auto guard = [](const QString& message) { return FendrelOutcome{message, message}; };
    if (IsBlankText(promptText))
        return guard(QStringLiteral("プロンプトが空です。"));
    if (IsBlankText(reviewText))
        return guard(QStringLiteral("チェック対象テキストが空です。"));
    if (!client_.HasApiKey())
        return guard(QStringLiteral("ChatGPT APIキーが設定されていません。"));

    const QString model = IsBlankText(model_) ? QString::fromLatin1(kFendrelDefaultModel) : model_;
    const QString userMessage = FendrelUserMessage(CutReviewText(reviewText));
    QString reply;
    try {
        client_.InitChatHeadersOnce();
        const QString body = FendrelRequestBody(model, promptText, userMessage);
        window_.WriteLogLine(QStringLiteral("CallChatGPTForFendrel: request length=") +
                             QString::number(body.size()));
        reply = client_.PostChatCompletion(body);
        window_.WriteLogLine(QStringLiteral("CallChatGPTForFendrel: response length=") +
                             QString::number(reply.size()));
        const FendrelAnswer answer = ReadFendrelAnswer(reply);
        if (!answer.found) {
            window_.WriteLogLine(answer.failure);
            return FendrelOutcome{reply, answer.failure};
        }
        tokens_.SetToken(QStringLiteral("tok_ChatGPT_Response_content"), answer.answer);
        tokens_.SetToken(QStringLiteral("tok_ChatGPT_Response"), reply);
        SaveChatLogFile(chatLogFolder_, QStringLiteral("Fendrel_ChatGPT"), reply);
        return FendrelOutcome{answer.answer, QString()};
    } catch (const plat::Exception& e) {
        window_.WriteLogLine(QStringLiteral("CallChatGPTForFendrel:Error Res=") + client_.WithoutKey(reply));
        window_.WriteLogLine(QStringLiteral("CallChatGPTForFendrel:Error ") +
                             client_.WithoutKey(e.message()));
        const QString text =
            QStringLiteral("ChatGPT API 処理でエラーが発生しました。\r\n") + client_.WithoutKey(e.message());
        return FendrelOutcome{text, text};
    }
}
