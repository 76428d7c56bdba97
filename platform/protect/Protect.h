#pragma once
// Base64 and per-user data protection: a secret is sealed with XChaCha20-Poly1305
// under a key kept in a per-user key file (created on first protect, mode 0600);
// the optional entropy is bound as associated data.
#include <QByteArray>
#include <QString>
#include <optional>

namespace plat {

QString Base64Encode(const QByteArray& bytes);
// Standard alphabet with padding; blanks and line breaks are ignored. nullopt for any
// other character or a wrong length.
std::optional<QByteArray> Base64DecodeStrict(const QString& text);

// Overwrites the buffer's bytes with zeros (so a secret does not linger in freed
// memory) and empties it.
void WipeBytes(QByteArray& bytes);
void WipeString(QString& text);

class UserDataProtector {
  public:
    // $XDG_CONFIG_HOME/<appName>/ (else ~/.config/<appName>/) + "protect.key".
    static QString DefaultKeyFile(const QString& appName);

    explicit UserDataProtector(QString keyFilePath);

    // Seals the bytes; creates the key file when it is missing. nullopt (and the
    // reason in error) when no key can be had.
    std::optional<QByteArray> Protect(const QByteArray& plain, const QByteArray& entropy,
                                      QString* error = nullptr) const;
    // nullopt when the key file is missing or unreadable, the blob is malformed, or it
    // was sealed under another key or entropy.
    std::optional<QByteArray> Unprotect(const QByteArray& blob, const QByteArray& entropy) const;

  private:
    std::optional<QByteArray> loadKey(bool create, QString* error) const;
    QString keyFile_;
};

} // namespace plat
