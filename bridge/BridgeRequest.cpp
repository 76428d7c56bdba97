/*
 * Reads a page call in two ways. ParseBridgeRequest parses the whole payload and hands the parts
 * to a BridgeRequest, while PeekBridgeRequestHead walks over the first characters with takeLiteral
 * and takeToken, which share one position and move it only on success.
 */
#include "bridge/BridgeRequest.h"

using plat::json::Value;

namespace {

// The parsed tree is taken by value so that params, possibly large, can be moved out of it instead
// of copied.
BridgeRequest requestOf(std::optional<Value> root) {
    BridgeRequest request;
    if (!root || !root->isObject())
        return request;
    if (const Value* id = root->find(u"id"))
        request.id = id->text();
    if (const Value* method = root->find(u"method"))
        request.method = method->text();
    // At most one of params and otherParams gets filled, which is why paramsJson can test them in
    // turn.
    if (Value* params = root->find(u"params")) {
        if (params->isObject())
            request.params = std::move(*params);
        else
            request.otherParams = std::move(*params);
    }
    // A missing id or method still counts as ok and reads as empty text.
    request.ok = true;
    return request;
}

} // namespace

BridgeRequest ParseBridgeRequest(QStringView payload) {
    return requestOf(plat::json::Parse(payload));
}

BridgeRequest ParseBridgeRequest(QString&& payload) {
    return requestOf(plat::json::ParseTaking(payload));
}

QString BridgeRequest::paramsJson() const {
    if (!ok)
        return {};
    if (params)
        return plat::json::ToJson(*params);
    if (otherParams)
        return plat::json::ToJson(*otherParams);
    return QStringLiteral("{}");
}

bool GetBridgeParam(const std::optional<Value>& params, QStringView name, QString& out) {
    if (!params)
        return false;
    const Value* member = params->find(name);
    if (!member)
        return false;
    out = member->text();
    return true;
}

namespace {

// Quotes and backslashes are left out, so a token never needs unescaping; a name written with
// escapes is refused.
bool isNameChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'-' || c == u'.';
}

// Reads `"name"` or a run of digits at pos; empty when neither (or longer than 64 units).
QString takeToken(QStringView text, qsizetype& pos, bool allowNumber) {
    constexpr qsizetype kMaxToken = 64;
    if (pos < text.size() && text[pos] == u'"') {
        qsizetype end = pos + 1;
        // The distance includes the opening quote, so names of up to 64 characters pass.
        while (end < text.size() && end - pos <= kMaxToken && isNameChar(text[end]))
            ++end;
        if (end >= text.size() || text[end] != u'"' || end == pos + 1)
            return {};
        const QString token = text.mid(pos + 1, end - pos - 1).toString();
        pos = end + 1;
        return token;
    }
    if (!allowNumber)
        return {};
    qsizetype end = pos;
    // A longer run is cut at 64 digits; the digit left over then fails the literal the caller
    // expects next.
    while (end < text.size() && end - pos < kMaxToken && text[end] >= u'0' && text[end] <= u'9')
        ++end;
    if (end == pos)
        return {};
    const QString token = text.mid(pos, end - pos).toString();
    pos = end;
    return token;
}

bool takeLiteral(QStringView text, qsizetype& pos, QStringView literal) {
    // The position is capped because sliced must not start past the end of the text.
    if (!text.sliced(std::min(pos, text.size())).startsWith(literal))
        return false;
    pos += literal.size();
    return true;
}

} // namespace

// For {"id":7,"method":"Quit","params":{}} this gives id 7 and method Quit and stops before
// params. The match is exact: a blank after a colon or another member order leaves ok false and
// both texts empty.
BridgeRequestHead PeekBridgeRequestHead(QStringView payload) {
    BridgeRequestHead head;
    qsizetype pos = 0;
    if (!takeLiteral(payload, pos, u"{\"id\":"))
        return head;
    const QString id = takeToken(payload, pos, true);
    if (id.isEmpty() || !takeLiteral(payload, pos, u",\"method\":"))
        return head;
    const QString method = takeToken(payload, pos, false);
    if (method.isEmpty())
        return head;
    head.ok = true;
    head.id = id;
    head.method = method;
    return head;
}
