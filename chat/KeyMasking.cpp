/*
 * Masks a key by plain, case-sensitive text replacement, working on its own copy.
 */
#include "chat/KeyMasking.h"

QString WithoutSecret(QString text, const QString& secret) {
    if (!secret.isEmpty())
        text.replace(secret, QStringLiteral("***"));
    return text;
}
