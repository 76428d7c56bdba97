/*
 * Builds the JSON answers of the PDF commands as plain strings and reads the two JSON texts that
 * pass between them. An evaluation reply is unwrapped into GetPDFText's answer, and SavePDFText
 * takes that answer apart again to get the text. Each reading step that fails returns an error
 * answer instead of throwing, so callers pass on one string either way.
 */
#include "review/PdfTextAnswers.h"

#include "core/JsonText.h"
#include "platform/json/Json.h"

QString PdfErrorAnswer(const QString& error) {
    return QStringLiteral("{\"ok\":false,\"error\":") + JsonQuote(error) + QLatin1Char('}');
}

QString PdfErrorAnswer(const QString& error, const QString& member, const QString& value) {
    return QStringLiteral("{\"ok\":false,\"error\":") + JsonQuote(error) + QLatin1Char(',') +
           JsonQuote(member) + QLatin1Char(':') + JsonQuote(value) + QLatin1Char('}');
}

QString PdfSavedAnswer(const QString& path, qsizetype textLen) {
    return QStringLiteral("{\"ok\":true,\"path\":") + JsonQuote(path) + QStringLiteral(",\"textLen\":") +
           QString::number(textLen) + QLatin1Char('}');
}

QString PdfOpenedAnswer(const QString& url, const QString& sessionId) {
    return QStringLiteral("{\"ok\":true,\"url\":") + JsonQuote(url) + QStringLiteral(",\"sessionId\":") +
           JsonQuote(sessionId) + QLatin1Char('}');
}

QString PdfTextAnswerFromEvalReply(const QString& reply) {
    const auto doc = plat::json::Parse(reply);
    if (!doc || !doc->isObject())
        return PdfErrorAnswer(QStringLiteral("invalid cdp json"));
    const plat::json::Value* outer = JsonMemberObject(&*doc, QStringLiteral("result"));
    if (!outer)
        return PdfErrorAnswer(QStringLiteral("cdp result missing"));
    const plat::json::Value* inner = JsonMemberObject(outer, QStringLiteral("result"));
    if (!inner)
        return PdfErrorAnswer(QStringLiteral("eval result missing"));
    const plat::json::Value* value = inner->find(u"value");
    // The evaluated script must have returned an object. The viewer's own {ok:false,error} is an
    // object too, so it passes through here unchanged as the answer.
    if (JsonMemberText(inner, QStringLiteral("type")) != QLatin1String("object") || !value)
        return PdfErrorAnswer(QStringLiteral("eval value missing"));
    return plat::json::ToJsonAscii(*value);
}

PdfTextToSave ReadPdfTextAnswer(const QString& answer, const QString& path) {
    const auto doc = plat::json::Parse(answer);
    if (!doc || !doc->isObject())
        return {PdfErrorAnswer(QStringLiteral("invalid GetPDFText json")), {}};
    const plat::json::Value* ok = doc->find(u"ok");
    // Compared as lower-cased text, so the case does not matter. The viewer's own error is not
    // carried over: the caller gets the fixed message and the path.
    if (!ok || ok->text().toLower() != QLatin1String("true"))
        return {PdfErrorAnswer(QStringLiteral("GetPDFText failed"), QStringLiteral("path"), path), {}};
    return {{}, JsonMemberText(&*doc, QStringLiteral("text"))};
}
