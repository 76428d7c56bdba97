/*
 * Loads the page script from the program's resources as UTF-8 and escapes it to fit between the
 * quotes of a JSON string.
 */
#include "browser/BridgeScript.h"

#include "platform/text/Exception.h"

#include <QFile>

QString BridgeScriptText() {
    QFile file(QStringLiteral(":/resources/bridge.js"));
    if (!file.open(QIODevice::ReadOnly))
        throw plat::Exception(QStringLiteral("bridge script resource missing"));
    return QString::fromUtf8(file.readAll());
}

QString EscapedBridgeScript(const QString& script) {
    QString s = script;
    // Backslashes come first; done later, the ones added for quotes, line feeds and tabs would be
    // doubled too.
    s.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    s.replace(QLatin1String("\""), QLatin1String("\\\""));
    s.remove(QLatin1Char('\r'));
    s.replace(QLatin1String("\n"), QLatin1String("\\n"));
    s.replace(QLatin1String("\t"), QLatin1String("\\t"));
    return s;
}
