#pragma once
// One page call as it arrives through the nativeHost binding: a JSON object with
// "id", "method" and "params".
#include "platform/json/Json.h"

#include <QString>
#include <QStringView>
#include <optional>

struct BridgeRequest {
    bool ok = false; // the payload was a JSON object; nothing else counts otherwise
    QString id;      // value text of "id"
    QString method;  // value text of "method"
    // "params" when it is an object; none otherwise. Owned by the request.
    std::optional<plat::json::Value> params;
    // "params" when it is there and not an object.
    std::optional<plat::json::Value> otherParams;

    // The JSON text of "params" of any type; "{}" when absent, empty unless ok. Written on each
    // call: no method needs it, and a large call's params cost a pass of their own to write.
    QString paramsJson() const;
};

// Never throws for text that is not JSON: such a payload gives ok false.
BridgeRequest ParseBridgeRequest(QStringView payload);
// The same for a payload handed over: its longest string (a value of megabytes) keeps the
// payload's buffer instead of a copy.
BridgeRequest ParseBridgeRequest(QString&& payload);

// The longest payload the bridge parses, in UTF-16 units: room for the page's largest
// values (strings of several megabytes) with their JSON escapes.
inline constexpr qsizetype kMaxBridgePayload = qsizetype(32) << 20;

// The id and method of a call read from the payload's head alone, as the page-side script
// writes it ({"id":"...","method":"...",...} or a numeric id), without parsing the rest: so a
// call that is refused or too long can be answered and logged at no cost. ok false when the
// head has another form.
struct BridgeRequestHead {
    bool ok = false;
    QString id;
    QString method;
};
BridgeRequestHead PeekBridgeRequestHead(QStringView payload);

// The value text of the member of exactly that name: true and out set when params is an
// object holding it; false and out untouched otherwise.
bool GetBridgeParam(const std::optional<plat::json::Value>& params, QStringView name, QString& out);
