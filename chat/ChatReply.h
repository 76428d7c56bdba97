#pragma once
// Readers of what the chat-completion service sends back, shared by every chat call: the answer
// at choices[0].message.content, the reason phrase of a status line and the message of an error
// reply.
#include <QByteArray>
#include <QString>

namespace plat::json {
class Value;
}

// How far the path "choices", element 0, "message", "content" of a reply was found.
enum class ChatContentStep {
    Found,
    NotAnObject, // the reply is no JSON text, or its root is no object
    NoChoices,   // "choices" is missing, no array, or empty
    FirstChoiceNotAnObject,
    NoMessage, // "message" of the first choice is missing or no object
    NoContent, // "content" of the message is missing
};

struct ChatContent {
    ChatContentStep step = ChatContentStep::NotAnObject;
    QString text; // the content's text ("null" for a JSON null); empty unless found
    bool found() const { return step == ChatContentStep::Found; }
};

// The answer of a reply text, and of a reply already parsed. Member names match exactly and the
// first member of a name counts.
ChatContent ReadChatContent(const QString& reply);
ChatContent ReadChatContent(const plat::json::Value& reply);

// The reason phrase of a status line: everything after its second blank ("Unauthorized" of
// "HTTP/1.1 401 Unauthorized"); empty text when the line has none (HTTP/2).
QString ChatStatusReason(const QString& statusLine);

// The message of an error reply of the service ({"error":{"message":...}}), or, for another
// body, the body's first 300 characters with line breaks as blanks; empty for an empty body.
QString ChatErrorMessage(const QByteArray& body);
