#include "chat/ChatReply.h"

#include "platform/json/Json.h"
#include "platform/text/Replacing.h"

namespace {

constexpr qsizetype kLoggedBodyChars = 300;

} // namespace

ChatContent ReadChatContent(const QString& reply) {
    const std::optional<plat::json::Value> root = plat::json::Parse(reply);
    // Text that is not JSON gives a default-constructed result rather than a named step.
    if (!root)
        return {};
    return ReadChatContent(*root);
}

ChatContent ReadChatContent(const plat::json::Value& reply) {
    const auto stop = [](ChatContentStep step) { return ChatContent{step, QString()}; };
    if (!reply.isObject())
        return stop(ChatContentStep::NotAnObject);
    const plat::json::Value* choices = reply.find(u"choices");
    if (!choices || !choices->isArray() || choices->size() == 0)
        return stop(ChatContentStep::NoChoices);
    const plat::json::Value& first = choices->at(0);
    if (!first.isObject())
        return stop(ChatContentStep::FirstChoiceNotAnObject);
    const plat::json::Value* message = first.find(u"message");
    if (!message || !message->isObject())
        return stop(ChatContentStep::NoMessage);
    const plat::json::Value* content = message->find(u"content");
    if (!content)
        return stop(ChatContentStep::NoContent);
    // Found says the member exists; its text may still be empty.
    return ChatContent{ChatContentStep::Found, content->text()};
}

// Returns what follows the second blank: in "HTTP/1.1 401 Unauthorized" the blanks are at 8 and
// 12, so the text from 13 is "Unauthorized". "HTTP/1.1 401" has one blank and gives an empty
// string.
QString ChatStatusReason(const QString& statusLine) {
    const qsizetype first = statusLine.indexOf(u' ');
    const qsizetype second = first < 0 ? -1 : statusLine.indexOf(u' ', first + 1);
    return second < 0 ? QString() : statusLine.mid(second + 1);
}

QString ChatErrorMessage(const QByteArray& body) {
    const auto parsed = plat::json::ParseUtf8(body);
    if (parsed && parsed->isObject()) {
        if (const plat::json::Value* error = parsed->find(u"error")) {
            if (const plat::json::Value* message = error->find(u"message"); message && message->isString())
                return message->stringValue();
            if (error->isString())
                return error->stringValue();
        }
    }
    return plat::LineBreaksAsBlanks(QString::fromUtf8(body).left(kLoggedBodyChars)).trimmed();
}
