#pragma once
// Names of include scripts that page scripts ask for, and the errors of running them.
#include <QString>

// The name as a path below the include folder: "\" written as "/".
QString IncludeRelativeName(const QString& name);
// False for a name that could leave the include folder: one holding ":", starting
// with "/", or with a ".." segment.
bool IncludeNameAllowed(const QString& relativeName);

// The message for a page that asked for the script: for an evaluation that threw
// ("JS exception: " + the browser's reply), "JS exception: " + what was thrown (a
// thrown string's text, else the error's description); any other message unchanged.
QString ScriptErrorMessage(const QString& failureMessage);
