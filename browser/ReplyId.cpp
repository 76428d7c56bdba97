/*
 * Reads the id of a DevTools message in three ways that differ in strictness: any text that
 * converts to an int, a JSON number only, or an exact text match.
 */
#include "browser/ReplyId.h"

using plat::json::Value;

bool ReplyIdOf(const Value& message, int* id) {
    const Value* idValue = message.isObject() ? message.find(u"id") : nullptr;
    if (!idValue)
        return false;
    bool ok = false;
    const int n = idValue->text().toInt(&ok);
    // The caller's value stays untouched on failure, and a null id just tests for one.
    if (ok && id)
        *id = n;
    return ok;
}

long long NumericReplyId(const QString& message) {
    const auto v = plat::json::Parse(message);
    if (!v || !v->isObject())
        return -1;
    const Value* id = v->find(u"id");
    if (!id || !id->isNumber())
        return -1;
    bool ok = false;
    const long long n = id->text().toLongLong(&ok);
    return ok ? n : -1;
}

bool ReplyIdTextIs(const Value& message, int id) {
    const Value* mid = message.isObject() ? message.find(u"id") : nullptr;
    return mid && mid->text() == QString::number(id);
}
