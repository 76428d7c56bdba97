#include "chat/ChatCompletionClient.h"

#include "chat/ChatReply.h"
#include "chat/KeyMasking.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"

ChatCompletionClient::ChatCompletionClient(ChatSettings settings, QString apiKey, LogFunction log,
                                           plat::http::CancelCheck cancelled, QByteArray userAgent,
                                           ChatBlockingRun blockingRun)
    : settings_(std::move(settings)), apiKey_(std::move(apiKey)), log_(std::move(log)),
      cancelled_(std::move(cancelled)), userAgent_(std::move(userAgent)),
      blockingRun_(std::move(blockingRun)) {
    request_ = ChatRequest(settings_);
}

void ChatCompletionClient::InitChatHeadersOnce() {
    if (FChatHeadersSet != 0)
        return;
    // Replaces the whole request, so anything set on the earlier one is lost.
    request_ = ChatRequest(settings_, apiKey_);
    request_.userAgent = userAgent_;
    FChatHeadersSet = 1;
}

bool ChatCompletionClient::HasApiKey() const {
    return !plat::TrimControl(apiKey_).isEmpty();
}

QString ChatCompletionClient::WithoutKey(QString text) const {
    return WithoutSecret(std::move(text), apiKey_.trimmed());
}

ChatExchange ChatCompletionClient::Exchange(const QString& requestText) {
    return Exchange(requestText.toUtf8());
}

ChatExchange ChatCompletionClient::Exchange(const QByteArray& requestBytes) {
    plat::http::Response response;
    const auto post = [&](const plat::http::CancelCheck& cancelled) {
        response = plat::http::Post(request_, requestBytes, cancelled);
    };
    if (blockingRun_)
        blockingRun_(cancelled_, post);
    else
        post(cancelled_);
    ChatExchange exchange;
    exchange.replied = response.ok();
    if (!exchange.replied)
        exchange.failure = RequestFailureText(response);
    exchange.status = response.status;
    exchange.statusLine = response.statusLine;
    exchange.body = response.body;
    exchange.location = response.location;
    return exchange;
}

QString ChatExchange::RedirectNote() const {
    if (status < 300 || status >= 400)
        return {};
    return location.isEmpty() ? QStringLiteral(" (no Location)")
                              : QStringLiteral(" (Location: %1)").arg(location);
}

QString ChatCompletionClient::PostChatCompletion(const QString& requestText) {
    const ChatExchange exchange = Exchange(requestText);
    if (!exchange.replied)
        throw plat::Exception(WithoutKey(exchange.failure));
    const QString statusLine =
        exchange.statusLine.isEmpty() ? QStringLiteral("HTTP %1").arg(exchange.status) : exchange.statusLine;
    // A redirect has no reply to read: the caller learns the status and where it points.
    if (!exchange.RedirectNote().isEmpty())
        throw plat::Exception(WithoutKey(statusLine + exchange.RedirectNote()));
    if (exchange.status >= 400) {
        if (log_)
            log_(WithoutKey(QStringLiteral("PostChatCompletion: ") + statusLine + QStringLiteral(": ") +
                            ChatErrorMessage(exchange.body)));
        throw plat::Exception(WithoutKey(statusLine));
    }
    // The mark is taken off the bytes, then the decoding drops one more at the start.
    QByteArray body = exchange.body;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    return QString::fromUtf8(body);
}

ChatExchange ExchangeOnce(const ChatSettings& settings, const QString& apiKey,
                          const plat::http::CancelCheck& cancelled, const QByteArray& requestBytes,
                          ChatBlockingRun blockingRun) {
    ChatCompletionClient client(settings, apiKey, nullptr, cancelled, QByteArray(), std::move(blockingRun));
    client.InitChatHeadersOnce();
    return client.Exchange(requestBytes);
}
