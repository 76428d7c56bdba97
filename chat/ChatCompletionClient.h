#pragma once
// The one HTTP client of the chat-completion calls: the endpoint and time-outs of ChatSettings,
// request headers set once per client, a request text posted as UTF-8 and the reply returned.
// The review and the SQL engine's call share the composition's one instance; the filings report
// and the page generator post through ExchangeOnce, a client for each request with the key and
// cancel check of that request. The API key goes only into the Authorization header: it never
// reaches the log, an exception's message or a file.
#include "chat/ChatSettings.h"
#include "platform/http/HttpClient.h"
#include "platform/process/Termination.h"

#include <QByteArray>
#include <QString>
#include <functional>

// The user agent of the review's and the SQL engine's requests.
inline constexpr const char* kChatUserAgent = "Morvexa/1.0";

// What one post gave: a reply of whatever status, or why none came.
struct ChatExchange {
    bool replied = false; // false: the post failed, failure says why
    QString failure;      // RequestFailureText of the failed post; the key not yet masked
    int status = 0;       // 0 when no status came
    QString statusLine;   // "HTTP/1.1 401 Unauthorized", no CR LF
    QByteArray body;
    QString location; // where a redirect points (its Location, made absolute); empty otherwise

    // For a redirect (a 3xx status, which the chat calls never follow): " (Location: <where>)",
    // or " (no Location)"; empty for every other status.
    QString RedirectNote() const;
    // The body decoded as UTF-8 whatever character set the reply names; a leading byte-order
    // mark is dropped.
    QString Text() const { return QString::fromUtf8(body); }
};

// Runs a post that blocks the calling thread: calls post once with the cancel check it is to ask,
// made from cancelled. A window's caller hands plat::RunBlockingCall (platform/ui BusyCursor): the
// busy cursor while the post runs, and the windows paint what changes.
using ChatBlockingRun = std::function<void(const plat::http::CancelCheck& cancelled,
                                           const std::function<void(const plat::http::CancelCheck&)>& post)>;

class ChatCompletionClient {
  public:
    using LogFunction = std::function<void(const QString& line)>;

    // The key as stored (not trimmed); log takes this client's own trace lines (may be null);
    // cancelled ends a post that runs (by default once the program is asked to end); userAgent is
    // the one the headers carry (empty: none); blockingRun is what each post runs inside (none:
    // the post runs as it is, asking cancelled).
    ChatCompletionClient(ChatSettings settings, QString apiKey, LogFunction log,
                         plat::http::CancelCheck cancelled = plat::TerminationRequested,
                         QByteArray userAgent = kChatUserAgent, ChatBlockingRun blockingRun = {});

    // Sets the user agent (when there is one), "Content-Type: application/json", "Accept:
    // application/json" and one "Authorization: Bearer <key>" line, unless FChatHeadersSet says
    // they are set already. A key that is not empty goes only over https or to a loopback host.
    void InitChatHeadersOnce();
    // Posts the request text as UTF-8 with the headers as they stand; any status comes back. The
    // post blocks the calling thread, inside the client's blocking run.
    ChatExchange Exchange(const QString& requestText);
    // The same for a text already made UTF-8 (a large request need not be held twice).
    ChatExchange Exchange(const QByteArray& requestBytes);
    // The review's and the SQL engine's post: the reply body as text (UTF-8, a leading byte-order
    // mark dropped). Throws plat::Exception when the post fails: the transport's text for a failed
    // connection, TLS check, time-out, a reply over the cap or a key refused over plain http, a
    // note for a post cancelled as the program ends, and the status line for a status of 400 or
    // more, whose body never reaches the caller; that body's error message is logged (without the
    // key). A redirect (3xx) throws its status line and RedirectNote.
    QString PostChatCompletion(const QString& requestText);

    const ChatSettings& settings() const { return settings_; }
    // False when the key is empty or only blanks and control characters.
    bool HasApiKey() const;
    // The text with every occurrence of the key (trimmed) masked; for texts that came back from
    // outside.
    QString WithoutKey(QString text) const;

    // 0 until the headers are set, then 1 for the rest of the client's life.
    int FChatHeadersSet = 0;

  private:
    ChatSettings settings_;
    QString apiKey_;
    LogFunction log_;
    plat::http::CancelCheck cancelled_;
    QByteArray userAgent_;
    ChatBlockingRun blockingRun_;
    plat::http::Request request_; // IdHTTP2's request: URL, time-outs, CA file, headers
};

// One post by a client made for it: the request's own key and cancel check, no user agent and no
// trace lines of the client, the post run inside blockingRun; the filings report's and the page
// request's way to send.
ChatExchange ExchangeOnce(const ChatSettings& settings, const QString& apiKey,
                          const plat::http::CancelCheck& cancelled, const QByteArray& requestBytes,
                          ChatBlockingRun blockingRun = {});
