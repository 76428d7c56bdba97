#pragma once
// Where and how the chat-completion calls connect: the section ChatGPT of config.ini.
#include "platform/http/HttpClient.h"

#include <QString>

namespace plat {
class ProfileFile;
}

struct ChatSettings {
    QString baseUrl = "https://api.openai.com"; // BaseURL: scheme, host and optional port (and path)
    QString caFile;                             // CAFile: extra trusted CA file; empty: system store
    int connectTimeoutMs = 15000;               // ConnectTimeout
    int responseTimeoutMs = 180000;             // ResponseTimeout: the whole request, connecting included
    int maxReplyBytes = 8 << 20;                // MaxReplyBytes: a longer reply body is refused
};

// Reads BaseURL, CAFile, ConnectTimeout, ResponseTimeout and MaxReplyBytes of the section ChatGPT.
// A missing or empty value keeps its default, and so does a time-out or cap that is no number or
// not above 0 (no limit would let a silent or endless server block the program). A relative CAFile is taken
// from the folder of the settings file.
ChatSettings ReadChatSettings(const plat::ProfileFile& ini);

// The endpoint: the base URL without trailing "/" followed by "/v1/chat/completions".
QString ChatCompletionsUrl(const ChatSettings& settings);

// A request to the endpoint with the settings' CA file, time-outs and reply cap.
plat::http::Request ChatRequest(const ChatSettings& settings);
// The same with the JSON content type, the JSON accept value and "Authorization: Bearer <key>"
// (the key as it is), for the calls that set their headers themselves; a key that is not empty
// goes only over https or to a loopback host.
plat::http::Request ChatRequest(const ChatSettings& settings, const QString& bearerKey);

// Why a request to a service failed, as every caller reports it: the transport's text, or a note
// that the program is closing for a request cancelled by its end.
QString RequestFailureText(const plat::http::Response& response);
