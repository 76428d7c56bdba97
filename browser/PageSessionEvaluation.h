#pragma once
// Running JavaScript in the attached page.
// (The evaluations themselves are PageSession's.)
#include <QString>

constexpr int kEvalTimeoutMs = 10000;

// The value text of an evaluation reply; throws when the reply reports an exception.
QString EvalReplyValue(const QString& reply);
// The Runtime.evaluate request of a synchronous evaluation.
QString EvalRequest(int id, const QString& sessionId, const QString& script);
