#include "chat/KeyMasking.h"
#include "platform/text/Replacing.h"

QString WithoutSecret(QString text, const QString& secret) {
    if (!secret.isEmpty())
        text = plat::Replaced(text, secret, u"***");
    return text;
}
