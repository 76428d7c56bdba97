#include "generator/PageRequestText.h"

#include "chat/ChatReply.h"
#include "core/JsonText.h"
#include "platform/json/Json.h"
#include "platform/text/Replacing.h"

QString MimeTypeOfFile(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString ext = dot < 0 ? QString() : name.mid(dot);
    for (QChar& c : ext) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    if (ext == QLatin1String(".png"))
        return QStringLiteral("image/png");
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String(".webp"))
        return QStringLiteral("image/webp");
    if (ext == QLatin1String(".gif"))
        return QStringLiteral("image/gif");
    return QStringLiteral("application/octet-stream");
}

QString EncodeBase64(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return {};
    return QString::fromLatin1(bytes.toBase64());
}

QString PagePrompt(const QString& promptText, const QString& pageKind, const QString& tableName,
                   const QString& templateText) {
    QString prompt;
    if (pageKind == QLatin1String("card"))
        prompt = plat::Replaced(promptText, u"*****FileName*****", tableName + QStringLiteral(".html"));
    else if (pageKind == QLatin1String("list"))
        prompt = plat::Replaced(promptText, u"*****FileName*****", tableName + QStringLiteral("list.html"));
    prompt = plat::Replaced(prompt, u"*****TableName*****", QStringLiteral("wdb_") + tableName);
    // Last, so that placeholders inside the template stay as they are.
    return plat::Replaced(prompt, u"*****template*****", templateText);
}

QString PageRequestBody(const QString& model, const QString& prompt, const QString& dataUrl) {
    return QStringLiteral("{  \"model\":") + JsonQuoteBasic(model) +
           QStringLiteral(",  \"temperature\":0.2,  \"max_tokens\":4000,  \"messages\":[    {      "
                          "\"role\":\"user\",      \"content\":[        {\"type\":\"text\",\"text\":") +
           JsonQuoteBasic(prompt) +
           QStringLiteral("},        {\"type\":\"image_url\",\"image_url\":{\"url\":") +
           JsonQuoteBasic(dataUrl) + QStringLiteral("}}      ]    }  ]}");
}

QString ExtractReplyContent(const QString& reply) {
    return ReadChatContent(reply).text;
}

QString ReadReplyField(const QString& jsonText, const QString& name) {
    const std::optional<plat::json::Value> value = plat::json::Parse(jsonText);
    if (!value || !value->isObject())
        return {};
    const plat::json::Value* member = value->find(name);
    return member ? member->text() : QString();
}
