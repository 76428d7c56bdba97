#pragma once
// The page-side bridge script: registered for every new document at the session's start and
// evaluated in each new main-frame context.
#include <QString>

// The page-side bridge script.
QString BridgeScriptText();
// The bridge script as it is registered for new documents (escaped for a JSON string).
QString EscapedBridgeScript(const QString& script);
