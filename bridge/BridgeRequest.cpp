#include "bridge/BridgeRequest.h"

using plat::json::Value;

BridgeRequest ParseBridgeRequest(QStringView payload) {
    BridgeRequest request;
    const std::optional<Value> root = plat::json::Parse(payload);
    if (!root || !root->isObject())
        return request;
    if (const Value* id = root->find(u"id"))
        request.id = id->text();
    if (const Value* method = root->find(u"method"))
        request.method = method->text();
    if (const Value* params = root->find(u"params")) {
        request.paramsJson = plat::json::ToJson(*params);
        if (params->isObject())
            request.params = *params;
    } else {
        request.paramsJson = QStringLiteral("{}");
    }
    request.ok = true;
    return request;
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
