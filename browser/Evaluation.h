#pragma once
// Running JavaScript in the attached page.
#include "platform/json/Json.h"
#include "platform/websocket/WsConnection.h"

#include <QString>

constexpr int kEvalTimeoutMs = 10000;

// The script's value as text; throws "JS exception: " + the reply when it throws.
QString EvalJS(const plat::WsConnection& connection, const QString& sessionId, const QString& script);
QString EvalJSById(const plat::WsConnection& connection, const QString& sessionId, const QString& script);

// The value text of an evaluation reply; throws when the reply reports an exception.
QString EvalReplyValue(const QString& reply);
// The Runtime.evaluate request of a synchronous evaluation.
QString EvalRequest(int id, const QString& sessionId, const QString& script);
