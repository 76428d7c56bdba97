/*
 * Turns a sealed setting back into text by strict Base64 decoding and unsealing with the user's
 * key file. The target is assigned near the end, after the checks, so a failure before that leaves
 * it untouched.
 */
#include "core/ProtectedSettings.h"

#include "platform/protect/Protect.h"
#include "platform/text/Text.h"

bool DecryptSetting(const QString& protectedText, QString& target, const QString& entropy) {
    try {
        if (protectedText.trimmed().isEmpty())
            return false;
        const auto blob = plat::Base64DecodeStrict(protectedText);
        if (!blob || blob->isEmpty())
            return false;
        // Raw UTF-16 code units, two bytes each, without a terminator; sealing must have used the
        // same bytes.
        const QByteArray entropyBytes(reinterpret_cast<const char*>(entropy.utf16()), entropy.size() * 2);
        const plat::UserDataProtector protector(
            plat::UserDataProtector::DefaultKeyFile(QString::fromLatin1(kProtectAppName)));
        auto plain = protector.Unprotect(*blob, entropyBytes);
        if (!plain)
            return false;
        const qsizetype units = plain->size() / 2;
        target = QString(reinterpret_cast<const QChar*>(plain->constData()), units);
        // Overwrites the decrypted bytes before their memory is released; target holds its own
        // copy.
        plain->fill('\0');
        return true;
    } catch (...) {
        return false;
    }
}
