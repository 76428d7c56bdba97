/*
 * Shortens the message of a failed evaluation to what the script threw, and returns it unchanged
 * when the browser's reply lacks the expected parts.
 */
#include "bridge/IncludeScript.h"

#include "platform/json/Json.h"

using plat::json::Value;

QString ScriptErrorMessage(const QString& failureMessage) {
    static const QString prefix = QStringLiteral("JS exception: ");
    if (!failureMessage.startsWith(prefix))
        return failureMessage;
    const auto reply = plat::json::Parse(QStringView(failureMessage).mid(prefix.size()));
    // Each lookup gives null when the one before found no object, so the single test below covers
    // the whole path.
    const Value* result = reply && reply->isObject() ? reply->find(u"result") : nullptr;
    const Value* details = result && result->isObject() ? result->find(u"exceptionDetails") : nullptr;
    if (!details || !details->isObject())
        return failureMessage;
    if (const Value* thrown = details->find(u"exception"); thrown && thrown->isObject()) {
        const Value* value = thrown->find(u"value");
        // A script that throws the string "no row" gives "JS exception: no row"; other kinds of
        // value fall through to the description, then to the text.
        if (value && (value->isString() || value->isNumber() || value->isBool()))
            return prefix + value->text();
        const Value* description = thrown->find(u"description");
        if (description && description->isString())
            return prefix + description->stringValue();
    }
    const Value* text = details->find(u"text");
    return text && text->isString() ? prefix + text->stringValue() : failureMessage;
}
