#pragma once
// The one HTTP client of the chat-completion calls (the review and the SQL engine's call share an
// instance): the endpoint and time-outs of ChatSettings, request headers set once per run, a
// request text posted as UTF-8 and the reply body returned as text. The API key goes only into
// the Authorization header: it never reaches the log, an exception's message or a file.
#include "platform/http/HttpClient.h"
#include "platform/ui/Application.h"
#include "review/ChatSettings.h"

#include <QString>
#include <functional>

class ChatCompletionClient {
  public:
    using LogFunction = std::function<void(const QString& line)>;

    // The key as stored (not trimmed); log takes this client's own trace lines; cancelled ends a
    // post that runs (by default once the program is asked to end).
    ChatCompletionClient(ChatSettings settings, QString apiKey, LogFunction log,
                         plat::http::CancelCheck cancelled = plat::TerminationRequested);

    // Sets the user agent, "Content-Type: application/json", "Accept: application/json" and one
    // "Authorization: Bearer <key>" line, unless FChatHeadersSet says they are set already. A key
    // that is not empty goes only over https or to a loopback host.
    void InitChatHeadersOnce();
    // Posts the request text and returns the reply body (UTF-8, a leading byte-order mark
    // dropped). Throws plat::Exception when the post fails: the transport's text for a failed
    // connection, TLS check, time-out, a reply over the cap or a key refused over plain http, a
    // note for a post cancelled as the program ends, and the status line for a status of 400 or
    // more, whose body never reaches the caller; that body's error message is logged (without the
    // key).
    QString PostChatCompletion(const QString& requestText);

    const ChatSettings& settings() const { return settings_; }
    // False when the key is empty or only blanks and control characters.
    bool HasApiKey() const;
    // The text with every occurrence of the key masked; for texts that came back from outside.
    QString WithoutKey(QString text) const;

    // 0 until the headers are set, then 1 for the rest of the run.
    int FChatHeadersSet = 0;

  private:
    ChatSettings settings_;
    QString apiKey_;
    LogFunction log_;
    plat::http::CancelCheck cancelled_;
    plat::http::Request request_; // IdHTTP2's request: URL, time-outs, CA file, headers
};

// The message of an error reply of the service ({"error":{"message":...}}), or, for another
// body, the body's first 300 characters with line breaks as blanks; empty for an empty body.
QString ChatErrorMessage(const QByteArray& body);
