#pragma once
// The texts of the page request: the picture's media type and Base64, the prompt with its
// placeholders filled, and the request body; and the readers of the reply.
#include <QByteArray>
#include <QString>

// The media type by the file name's extension (ASCII case ignored): png, jpg, jpeg, webp, gif;
// "application/octet-stream" for any other or none.
QString MimeTypeOfFile(const QString& path);
// Standard Base64 on one line; empty text for no bytes.
QString EncodeBase64(const QByteArray& bytes);

// The prompt for the page kind ("card" or "list"; any other gives empty text) with the file
// name, the table ("wdb_" + table name) and last the template text put in for their placeholders.
QString PagePrompt(const QString& promptText, const QString& pageKind, const QString& tableName,
                   const QString& templateText);
// The request body, one line: the model, the prompt and the picture's data URL in one user message.
QString PageRequestBody(const QString& model, const QString& prompt, const QString& dataUrl);

// The "content" of the message of the first choice of a chat-completion reply, as text; empty
// text when the reply has no such member.
QString ExtractReplyContent(const QString& reply);
// The text of one member of a JSON object text; empty text when the text is no JSON object or
// has no such member.
QString ReadReplyField(const QString& jsonText, const QString& name);
