#pragma once
// The text rules of SQL scripts: separators, pieces, the percent guard and the
// prefixes that decide what a piece is.
#include <QString>
#include <QStringList>
#include <functional>

// The comment that separates the pieces of a script.
QString SqlPieceSeparator();
// The script with every run of thirty "#" replaced by the separator, left to right.
QString ReplaceHashSeparators(const QString& script);
// The pieces between separators, empty ones included; none for an empty script.
QStringList SplitSqlPieces(const QString& script);

// One guarded expansion: every "%" is kept away from the tag expansion as "％" and
// comes back as "%" (so a "％" of the text or of a value comes out as "%"). Each tag
// is replaced by value(name); the result ends with CR LF, like every expansion.
QString ExpandSqlTags(const QString& text, const std::function<QString(const QString& name)>& value);

// True when the text begins with the prefix, ASCII letters compared in lower case
// (the prefix is lower-case ASCII).
bool HasSqlPrefix(const QString& text, QLatin1StringView prefix);
