// The chat-completion reply as the review reads it: the answer at choices[0].message.content or
// the failed step's line, and the message of an error reply, for any bytes a service may send.
#include "chat/ChatReply.h"
#include "platform/json/Json.h"
#include "review/FendrelRequest.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// True when the body is an error reply whose message ChatErrorMessage gives as it stands.
bool IsErrorReply(const QByteArray& body) {
    const auto parsed = plat::json::ParseUtf8(body);
    if (!parsed || !parsed->isObject())
        return false;
    const plat::json::Value* error = parsed->find(u"error");
    if (!error)
        return false;
    const plat::json::Value* message = error->find(u"message");
    return (message && message->isString()) || error->isString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));

    const FendrelAnswer answer = ReadFendrelAnswer(QString::fromUtf8(body));
    FUZZ_CHECK(answer.found == answer.failure.isEmpty());
    if (!answer.found) {
        FUZZ_CHECK(answer.answer.isEmpty());
        FUZZ_CHECK(answer.failure.startsWith(QStringLiteral("CallChatGPTForFendrel: ")));
    }
    // The same reply twice reads the same.
    const FendrelAnswer again = ReadFendrelAnswer(QString::fromUtf8(body));
    FUZZ_CHECK(again.found == answer.found && again.answer == answer.answer &&
               again.failure == answer.failure);

    const QString message = ChatErrorMessage(body);
    if (!IsErrorReply(body)) {
        // Any other body is logged as its start on one line.
        FUZZ_CHECK(message.size() <= 300);
        FUZZ_CHECK(!message.contains(u'\r') && !message.contains(u'\n'));
        FUZZ_CHECK(message == message.trimmed());
    }
    return 0;
}
