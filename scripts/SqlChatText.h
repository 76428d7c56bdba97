#pragma once
// The text rules of the SQL-driven chat call: the prompt and answer rewrites (inverse
// for "#", "<" and ">"), the request body and the saved reply's file name.
#include <QString>

// CR LF and LF become "\n" (backslash, n); "||", "[[" and "]]" become "#", "<" and ">".
QString RewriteSqlChatPrompt(const QString& prompt);
// LF becomes "\n"; "#", "<" and ">" become "||", "[[" and "]]".
QString RewriteSqlChatAnswer(const QString& answer);
// LF becomes "\n".
QString RewriteSqlChatReply(const QString& reply);

// The request: the model and one user message on one line. In the content a
// backslash followed by "n" stays as it is (the service reads a line feed), every
// other backslash and every double quote is escaped, other control characters as
// JSON writes them.
QString SqlChatRequestBody(const QString& model, const QString& rewrittenPrompt);

// The reply id as a part of a file name: ASCII letters, digits, "-", "_" and "."
// stay, every other character becomes "_"; at most 100 characters.
QString SafeChatLogId(const QString& id);
