#pragma once
// The errors of running include scripts that page scripts ask for.
#include <QString>

// The message for a page that asked for the script: for an evaluation that threw
// ("JS exception: " + the browser's reply), "JS exception: " + what was thrown (a
// thrown string's text, else the error's description); any other message unchanged.
QString ScriptErrorMessage(const QString& failureMessage);
