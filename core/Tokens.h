#pragma once
// The token list (name=value lines) and the expansion of "<#name>" tags.
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <unordered_map>

// Index of the first line whose text starts with the name (compared without regard to
// letter case) directly followed by "="; -1 when none.
qsizetype FindTokenLine(const QStringList& tokens, const QString& name);
// The value of the name's line, or empty text.
QString TokenValue(const QStringList& tokens, const QString& name);

// The first line of each name, for many lookups in one list that does not change meanwhile:
// FindTokenLine's answer without a search through the list.
class TokenIndex {
  public:
    explicit TokenIndex(const QStringList& tokens);
    qsizetype Find(const QString& name) const;
    // The value of the name's line, or empty text.
    QString Value(const QString& name) const;

  private:
    const QStringList& tokens_;
    std::unordered_map<std::u32string, qsizetype> first_;
};

// Adds, replaces or (with an empty value) deletes a token; names that do not contain
// "tok_" (with case) are ignored.
void StoreToken(QStringList& tokens, const QString& name, const QString& value);

// One pass over the text: every tag "<#name params>" is replaced by lookup(name);
// blanks and control characters right after a "<" that begins no tag are dropped;
// a tag without ">" runs to the end. Replacements are not expanded again.
QString ExpandTags(const QString& text, const std::function<QString(const QString& name)>& lookup);
