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
    // A copy of "params" when it is an object; none otherwise. Owned by the request.
    std::optional<plat::json::Value> params;
    QString paramsJson; // the JSON text of "params" of any type; "{}" when absent
};

// Never throws for text that is not JSON: such a payload gives ok false.
BridgeRequest ParseBridgeRequest(QStringView payload);

// The value text of the member of exactly that name: true and out set when params is an
// object holding it; false and out untouched otherwise.
bool GetBridgeParam(const std::optional<plat::json::Value>& params, QStringView name, QString& out);
