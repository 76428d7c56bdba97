/*
 * Turns one section of the settings file into HTTP requests for the chat endpoint, and words the
 * failure of such a request. ReadChatSettings starts from the defaults of ChatSettings and
 * overwrites only what the file usably gives. The plain ChatRequest fills in address, CA file,
 * time-outs and cap; the overload with a key starts from that result and adds the headers. Nothing
 * here sends anything or keeps state between calls.
 */
#include "chat/ChatSettings.h"

#include "platform/ini/ProfileFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("ChatGPT");

int PositiveOr(const plat::ProfileFile& ini, const QString& key, int defaultValue) {
    // The default serves twice: as the fallback handed to ReadInteger, and below in place of 0 or
    // a negative number such as -5.
    const int value = ini.ReadInteger(kSection, key, defaultValue);
    return value > 0 ? value : defaultValue;
}

} // namespace

ChatSettings ReadChatSettings(const plat::ProfileFile& ini) {
    ChatSettings settings;
    const QString baseUrl = ini.ReadString(kSection, QStringLiteral("BaseURL"), QString()).trimmed();
    if (!baseUrl.isEmpty())
        settings.baseUrl = baseUrl;
    const QString caFile = ini.ReadString(kSection, QStringLiteral("CAFile"), QString()).trimmed();
    // An absolute path passes through unchanged; "../ca.pem" beside /etc/app/config.ini becomes
    // /etc/ca.pem.
    if (!caFile.isEmpty())
        settings.caFile = QDir::cleanPath(QFileInfo(ini.path()).absoluteDir().absoluteFilePath(caFile));
    settings.connectTimeoutMs = PositiveOr(ini, QStringLiteral("ConnectTimeout"), settings.connectTimeoutMs);
    settings.responseTimeoutMs =
        PositiveOr(ini, QStringLiteral("ResponseTimeout"), settings.responseTimeoutMs);
    settings.maxReplyBytes = PositiveOr(ini, QStringLiteral("MaxReplyBytes"), settings.maxReplyBytes);
    return settings;
}

QString ChatCompletionsUrl(const ChatSettings& settings) {
    QString base = settings.baseUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/v1/chat/completions");
}

plat::http::Request ChatRequest(const ChatSettings& settings) {
    plat::http::Request request;
    request.url = ChatCompletionsUrl(settings);
    request.caFile = settings.caFile;
    request.connectTimeoutMs = settings.connectTimeoutMs;
    request.totalTimeoutMs = settings.responseTimeoutMs;
    // The cap must be above 0 here, as ReadChatSettings ensures: a negative int would turn into a
    // huge unsigned limit.
    request.maxBodyBytes = static_cast<std::size_t>(settings.maxReplyBytes);
    return request;
}

QString RequestFailureText(const plat::http::Response& response) {
    return response.error == plat::http::Error::Cancelled
               ? QStringLiteral("cancelled, the program is closing")
               : response.errorText;
}

plat::http::Request ChatRequest(const ChatSettings& settings, const QString& bearerKey) {
    plat::http::Request request = ChatRequest(settings);
    request.headers = {{"Content-Type", "application/json"},
                       {"Accept", "application/json"},
                       {"Authorization", "Bearer " + bearerKey.toUtf8()}};
    request.carriesSecret = !bearerKey.isEmpty();
    return request;
}
