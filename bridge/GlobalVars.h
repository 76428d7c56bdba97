#pragma once
// Named text values that page scripts keep in the program for the rest of the run,
// across page loads and documents. Main thread only.
#include <QHash>
#include <QString>

class GlobalVars {
  public:
    // Keys compare exactly (case-sensitive, untrimmed); the empty key is a key like any other.
    QHash<QString, QString> values;

    // Stores the value under the key; the answer is the JSON literal true.
    QString SetGlobalVar(const QString& key, const QString& value);
    // The stored value as a JSON string; the empty JSON string when the key has no entry.
    QString GetGlobalVar(const QString& key) const;
};
