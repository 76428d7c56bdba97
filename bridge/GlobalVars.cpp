#include "bridge/GlobalVars.h"

#include "shell/JsonText.h"

QHash<QString, QString> g_GlobalVars;

QString SetGlobalVar(const QString& key, const QString& value) {
    g_GlobalVars.insert(key, value);
    return QStringLiteral("true");
}

QString GetGlobalVar(const QString& key) {
    return JsonQuote(g_GlobalVars.value(key));
}
