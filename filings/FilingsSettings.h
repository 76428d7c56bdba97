#pragma once
// The section Filings of config.ini: the filings service's list and download roots, its
// subscription key (protected like apiKey), the report prompt, the requests' time-out, whether
// the window comes on screen at start and the caps of a list reply and of a summarised text.
#include "platform/http/HttpClient.h"

#include <QString>

namespace plat {
class ProfileFile;
}

struct FilingsSettings {
    QString listRoot = QStringLiteral("https://api.edinet-fsa.go.jp/api/v2");     // ListRoot
    QString downloadRoot = QStringLiteral("https://api.edinet-fsa.go.jp/api/v2"); // DownloadRoot
    QString subscriptionKey;        // SubscriptionKey, decrypted; empty when missing or undecryptable
    QString reportPrompt;           // ReportPrompt
    int timeoutMs = 60000;          // Timeout: connecting and the whole request, each request
    bool showWindow = false;        // ShowWindow: the window comes on screen with the main window
    int maxListBytes = 16 << 20;    // MaxListBytes: a longer document list reply is refused
    int maxSummaryBytes = 16 << 20; // MaxSummaryBytes: a longer merged text is not sent to be summarised
};

// Reads the section; a missing or empty value keeps its default, and so does a time-out or cap
// that is no number or not above 0. The key is decrypted with the entropy of the protected settings.
FilingsSettings ReadFilingsSettings(const plat::ProfileFile& ini, const QString& entropy);

// A GET request of the filings service: the address, which ends where the key goes, followed by
// the key percent-encoded; the time-out for connecting and for the whole request, redirects
// followed (http and https only). With a key it goes only over https or to a loopback host.
plat::http::Request FilingsRequest(const QString& urlBeforeKey, const QString& key,
                                   const FilingsSettings& settings);

// The text as a URL query or path piece: everything but unreserved characters percent-encoded.
QString PercentEncoded(const QString& text);
