/*
 * Turns a path into a file URL, writes the Page.navigate message for it and reduces the reply to a
 * failure text, where an empty text means success. The functions only transform text; sending the
 * message is up to the caller.
 */
#include "review/PdfNavigation.h"

#include "core/JsonText.h"
#include "platform/json/Json.h"

#include <QDir>
#include <QUrl>

QString PdfFileUrl(const QString& path) {
    QString file = path;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Checked after the backslashes are turned, and returned before any encoding, so existing
    // percent escapes are not encoded twice.
    if (file.startsWith(QLatin1String("file:///")))
        return file;
    if (QDir::isRelativePath(file))
        file = QDir::current().absoluteFilePath(file);
    // A name such as "a#1.pdf" ends in "a%231.pdf"; a bare "#" would start a fragment and cut the
    // path short.
    return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
}

QString PdfNavigateRequest(int id, const QString& sessionId, const QString& url) {
    return QStringLiteral("{\"id\":") + QString::number(id) + QStringLiteral(",\"sessionId\":") +
           JsonQuote(sessionId) + QStringLiteral(",\"method\":\"Page.navigate\",\"params\":{\"url\":") +
           JsonQuote(url) + QStringLiteral("}}");
}

QString NavigationFailure(const QString& reply) {
    const auto doc = plat::json::Parse(reply);
    if (!doc || !doc->isObject())
        return QStringLiteral("invalid cdp json");
    if (const plat::json::Value* error = doc->find(u"error")) {
        // An error member that is not an object is read as the mark of a missing reply.
        if (!error->isObject())
            return QStringLiteral("navigate timeout");
        const QString message = JsonMemberText(error, QStringLiteral("message"));
        return message.isEmpty() ? QStringLiteral("navigate failed") : message;
    }
    const plat::json::Value* result = JsonMemberObject(&*doc, QStringLiteral("result"));
    if (!result)
        return QStringLiteral("cdp result missing");
    // Page.navigate can answer with a result and still have failed, so its errorText decides.
    return JsonMemberText(result, QStringLiteral("errorText"));
}
