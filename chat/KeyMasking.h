#pragma once
// The one rule by which a key is kept out of texts that are logged or shown: every occurrence is
// written "***". Each caller names the forms of its keys (as stored, trimmed, percent-encoded).
#include <QString>

// The text with every occurrence of the secret written "***"; an empty secret masks nothing.
QString WithoutSecret(QString text, const QString& secret);
