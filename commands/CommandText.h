#pragma once
// Native command texts: pairs of a name, "=" and a value joined by "&", with "|" between the
// fields of a value. Pure helpers of the interpreter.
#include <QString>
#include <QStringList>

// The text once through the system code page: a character the code page cannot hold becomes
// "?" here, and every test, value, log line and echo works on this copy.
QString CommandTextCopy(const QString& text);

// The first admission keyword that occurs anywhere in the copy (case-sensitive, in their fixed
// order), or empty text when the text is no command at all.
QString AdmissionKeyword(const QString& copy);

// The name=value lines: every "&" and every line break ends a pair; empty lines stay.
QStringList CommandPairs(const QString& copy);
// The value of the first line whose name is this one (case ignored); empty text when none.
QString CommandValue(const QStringList& pairs, const QString& name);
// A line's name (its text before the first "=", empty without one) and its value (after it).
QString PairName(const QString& line);
QString PairValue(const QString& line);

// Every occurrence of the exact code ("<br>" or "[br]") replaced by CR LF.
QString ReplaceBreakCode(QString value, QStringView code);
