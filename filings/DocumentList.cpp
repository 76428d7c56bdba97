/*
 * Fetches one day's document list, saves a copy of the reply and picks the first entry whose filer
 * name contains the search text. The copy is written before the JSON is parsed, so even a reply
 * that cannot be parsed leaves a file. A hit comes back as one string: the document id, "|" and
 * the entry as JSON. No match, a failed request and an unusable reply all give an empty string,
 * and a plat::Exception ends here as a log line.
 */
#include "filings/DocumentList.h"

#include "core/JsonText.h"
#include "filings/FilingsSettings.h"
#include "filings/OutputFiles.h"
#include "filings/ReportWindow.h"
#include "filings/ServiceGet.h"
#include "platform/files/Files.h"
#include "platform/json/Json.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"

#include <QDateTime>

QString SanitizeFileName(const QString& text) {
    QString result = text;
    // The replacement is one for one, so the length stays: "a/b c" becomes "a_b_c", and so does
    // "a:b c".
    for (const QChar c : QStringView(u"\\/:*?\"<>|"))
        result.replace(c, u'_');
    result.replace(u' ', u'_');
    return result;
}

QString SaveDocumentListReply(const QString& replyText, const QString& dateText, const QString& searchText) {
    const QString folder = FilingsOutputFolder();
    plat::ForceDirectories(folder); // a folder that cannot be made fails the write below
    // Local time to the millisecond, so repeated searches with the same date and text normally get
    // separate files.
    const QString stamp = plat::FormatDateTime(QStringLiteral("hhnnss_zzz"), QDateTime::currentDateTime());
    const QString suffix =
        searchText.isEmpty() ? QString() : QStringLiteral("_") + SanitizeFileName(searchText);
    const QString path =
        folder + QStringLiteral("edinet_") + dateText + u'_' + stamp + suffix + QStringLiteral(".json");
    WriteBytesOrThrow(path, plat::Encode(replyText, plat::TextEncoding::Utf8, true));
    return path;
}

QString TChatGPT::FindFilerDocument(const QString& searchText, const QString& dateText) {
    try {
        // The address must end at the key parameter, because FilingsRequest appends the key there;
        // a new parameter belongs before it.
        plat::http::Request request =
            FilingsRequest(FFilings.listRoot + QStringLiteral("/documents.json?date=") +
                               PercentEncoded(dateText) + QStringLiteral("&type=2&Subscription-Key="),
                           g_EdinetKey, FFilings);
        request.userAgent = "EDINET-DEMO/1.0";
        request.maxBodyBytes = static_cast<std::size_t>(FFilings.maxListBytes);
        const auto received = GetFromFilings(request, {QStringLiteral("EDINET")}, FCancelled,
                                             [this](const QString& line) { WriteReportLog(line); });
        if (!received)
            return {};
        const QString body = QString::fromUtf8(*received);
        // A write failure throws, which ends the search before the list is looked at.
        SaveDocumentListReply(body, dateText, searchText);

        const auto reply = plat::json::Parse(body);
        if (!reply || !reply->isObject()) {
            WriteReportLog(QStringLiteral("EDINET err: the document list reply is not a JSON object"));
            return {};
        }
        const plat::json::Value* results = reply->find(u"results");
        if (!results || !results->isArray())
            return {};
        for (std::size_t i = 0; i < results->size(); ++i) {
            const plat::json::Value& entry = results->at(i);
            if (!entry.isObject())
                continue;
            const QString filerName = JsonMemberText(&entry, QStringLiteral("filerName"));
            // An empty search text is ruled out explicitly, since contains() is true for it with
            // every name. The match is case-sensitive.
            if (filerName.isEmpty() || searchText.isEmpty() || !filerName.contains(searchText))
                continue;
            const QString docId = JsonMemberText(&entry, QStringLiteral("docID"));
            // An entry without an id is passed over, so a later match can still be returned.
            if (docId.isEmpty())
                continue;
            // FetchFiling cuts at the first "|", so bars inside the JSON do no harm.
            return docId + u'|' + plat::json::ToJson(entry);
        }
        return {};
    } catch (const plat::Exception& e) {
        WriteReportLog(QStringLiteral("EDINET err: ") + e.message());
        return {};
    }
}
