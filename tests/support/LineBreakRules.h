#pragma once
// The line breaks of a text replaced step by step with QString::replace, as the program once
// did: what the one-pass forms must give.
#include <QString>

namespace line_rules {

// Every line break as CR LF.
inline QString CrLfByReplace(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return text;
}

// Every line break as one blank.
inline QString BlanksByReplace(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace line_rules
