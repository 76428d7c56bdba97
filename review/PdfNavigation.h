#pragma once
// Opening a local PDF file in a page: its URL, the navigation request and what its reply says.
#include <QString>

// The file's URL: "\" counts as "/"; a text that already begins with "file:///" is taken as
// a URL and kept; any other path (relative ones from the current folder) becomes a file URL
// with everything a path may hold percent-encoded ("#", "%", "?", blanks, non-ASCII).
QString PdfFileUrl(const QString& path);

// Page.navigate of the session to the URL.
QString PdfNavigateRequest(int id, const QString& sessionId, const QString& url);

// Why the navigation did not open the document: the browser's error text ("net::ERR_FILE_NOT_FOUND"),
// the message of its error reply, "navigate timeout" when no reply came, "invalid cdp json" for
// a reply that is no JSON object; empty when the document was opened.
QString NavigationFailure(const QString& reply);
