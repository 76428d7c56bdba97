/*
 * Posts chat-completion requests and turns each failure into an exception whose text has the key
 * masked. The constructor builds a request without the key, and InitChatHeadersOnce replaces it
 * with the keyed one, so that call has to come before PostChatCompletion. Texts derived from a
 * response pass through WithoutKey before they are logged or thrown.
 */
#include "review/ChatCompletionClient.h"

#include "platform/json/Json.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"

namespace {

constexpr const char* kUserAgent = "Morvexa/1.0";
constexpr qsizetype kLoggedBodyChars = 300;

} // namespace

QString ChatErrorMessage(const QByteArray& body) {
    const auto parsed = plat::json::ParseUtf8(body);
    if (parsed && parsed->isObject()) {
        if (const plat::json::Value* error = parsed->find(u"error")) {
            // The error member may be an object with a message or a plain string; any other shape
            // falls through to the raw body text below.
            if (const plat::json::Value* message = error->find(u"message"); message && message->isString())
                return message->stringValue();
            if (error->isString())
                return error->stringValue();
        }
    }
    QString text = QString::fromUtf8(body).left(kLoggedBodyChars);
    // The pair goes first so that it becomes one blank: "a\r\nb" gives "a b", where the single
    // replacements alone would leave two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

ChatCompletionClient::ChatCompletionClient(ChatSettings settings, QString apiKey, LogFunction log,
                                           plat::http::CancelCheck cancelled)
    : settings_(std::move(settings)), apiKey_(std::move(apiKey)), log_(std::move(log)),
      cancelled_(std::move(cancelled)) {
    // Reads the member because the parameter has already been moved from.
    request_ = ChatRequest(settings_);
}

void ChatCompletionClient::InitChatHeadersOnce() {
    if (FChatHeadersSet != 0)
        return;
    request_ = ChatRequest(settings_, apiKey_);
    // Set after the assignment above, which replaces the whole request.
    request_.userAgent = kUserAgent;
    FChatHeadersSet = 1;
}

bool ChatCompletionClient::HasApiKey() const {
    return !plat::TrimControl(apiKey_).isEmpty();
}

QString ChatCompletionClient::WithoutKey(QString text) const {
    const QString key = apiKey_.trimmed();
    // QString::replace with an empty search text would insert the mask around every character.
    if (!key.isEmpty())
        text.replace(key, QStringLiteral("***"));
    return text;
}

QString ChatCompletionClient::PostChatCompletion(const QString& requestText) {
    const plat::http::Response response = plat::http::Post(request_, requestText.toUtf8(), cancelled_);
    if (!response.ok())
        throw plat::Exception(WithoutKey(RequestFailureText(response)));
    if (response.status >= 400) {
        const QString statusLine = response.statusLine.isEmpty()
                                       ? QStringLiteral("HTTP %1").arg(response.status)
                                       : response.statusLine;
        if (log_)
            log_(WithoutKey(QStringLiteral("PostChatCompletion: ") + statusLine + QStringLiteral(": ") +
                            ChatErrorMessage(response.body)));
        throw plat::Exception(WithoutKey(statusLine));
    }
    QByteArray body = response.body;
    // QString::fromUtf8 and a later JSON parse need not agree on a leading mark, so its three
    // bytes are dropped here.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    return QString::fromUtf8(body);
}
