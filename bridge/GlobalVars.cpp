/*
 * Sets and reads named texts in one hash, where a later set replaces the earlier value.
 */
#include "bridge/GlobalVars.h"

#include "core/JsonText.h"

QString GlobalVars::SetGlobalVar(const QString& key, const QString& value) {
    values.insert(key, value);
    return QStringLiteral("true");
}

QString GlobalVars::GetGlobalVar(const QString& key) const {
    return JsonQuote(values.value(key));
}
