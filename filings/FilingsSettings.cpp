/*
 * Reads the service settings from the ini file and builds the GET requests that use them. Values
 * that are blank or out of range leave the defaults of FilingsSettings in place. The roots lose
 * their trailing slashes here because callers append paths that begin with "/", and the key is
 * joined to the address last, percent-encoded.
 */
#include "filings/FilingsSettings.h"

#include "core/ProtectedSettings.h"
#include "platform/ini/ProfileFile.h"

#include <QUrl>

namespace {

const QString kSection = QStringLiteral("Filings");

void ReadNonEmpty(const plat::ProfileFile& ini, const QString& key, QString& target) {
    const QString value = ini.ReadString(kSection, key, QString()).trimmed();
    if (!value.isEmpty())
        target = value;
}

// A loop, as several slashes may stand at the end: "root/v2//" becomes "root/v2".
QString WithoutTrailingSlash(QString url) {
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

} // namespace

FilingsSettings ReadFilingsSettings(const plat::ProfileFile& ini, const QString& entropy) {
    FilingsSettings settings;
    ReadNonEmpty(ini, QStringLiteral("ListRoot"), settings.listRoot);
    ReadNonEmpty(ini, QStringLiteral("DownloadRoot"), settings.downloadRoot);
    settings.listRoot = WithoutTrailingSlash(settings.listRoot);
    settings.downloadRoot = WithoutTrailingSlash(settings.downloadRoot);
    DecryptSetting(ini.ReadString(kSection, QStringLiteral("SubscriptionKey"), QString()),
                   settings.subscriptionKey, entropy);
    settings.reportPrompt = ini.ReadString(kSection, QStringLiteral("ReportPrompt"), QString());
    // The current value serves as the default, so a missing entry yields 60000; an entry of 0 or
    // -5 fails the test below and leaves 60000 too.
    const int timeout = ini.ReadInteger(kSection, QStringLiteral("Timeout"), settings.timeoutMs);
    if (timeout > 0)
        settings.timeoutMs = timeout;
    settings.showWindow = ini.ReadBool(kSection, QStringLiteral("ShowWindow"), false);
    // The cap has to stay above 0: FindFilerDocument casts it to an unsigned size, where a
    // negative number would become a huge limit.
    const int maxList = ini.ReadInteger(kSection, QStringLiteral("MaxListBytes"), settings.maxListBytes);
    if (maxList > 0)
        settings.maxListBytes = maxList;
    const int maxSummary =
        ini.ReadInteger(kSection, QStringLiteral("MaxSummaryBytes"), settings.maxSummaryBytes);
    if (maxSummary > 0)
        settings.maxSummaryBytes = maxSummary;
    return settings;
}

plat::http::Request FilingsRequest(const QString& urlBeforeKey, const QString& key,
                                   const FilingsSettings& settings) {
    plat::http::Request request;
    request.url = urlBeforeKey + PercentEncoded(key);
    request.connectTimeoutMs = settings.timeoutMs;
    request.totalTimeoutMs = settings.timeoutMs;
    request.followRedirects = true;
    // An empty key leaves the request unmarked, and its address then ends at the "=" of the key
    // parameter.
    request.carriesSecret = !key.isEmpty();
    return request;
}

QString PercentEncoded(const QString& text) {
    // The encoded form is pure ASCII, so Latin-1 loses nothing: "A&B C" gives "A%26B%20C".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
