#include "generator/TemplateText.h"

#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "platform/text/Replacing.h"

#include <optional>

TemplateText ReadTemplateFile(const QString& path) {
    QString error;
    const std::optional<QByteArray> bytes = plat::ReadAllBytes(path, &error);
    if (!bytes)
        throw plat::FileOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, error));
    const plat::DecodedText decoded = plat::DecodeByBom(*bytes);
    return {plat::JoinLinesCrLf(plat::SplitLines(decoded.text)), decoded.encoding};
}

void WriteTemplateFile(const QString& path, const TemplateText& text) {
    const QString normalised = plat::JoinLinesCrLf(plat::SplitLines(text.text));
    const bool withBom = text.encoding != plat::TextEncoding::System;
    QString error;
    if (!plat::WriteAllBytes(path, plat::Encode(normalised, text.encoding, withBom), &error))
        throw plat::Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(path, error));
}

QString ReplaceTags(QString text, const TagList& tags) {
    for (const auto& [tag, value] : tags)
        text = plat::Replaced(text, tag, value);
    return text;
}

QString HtmlEscape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString MenuEntryText(const QString& pageKind, const QString& tableName, const QString& title) {
    const QString link =
        QStringLiteral("\t\t\t\t<li><a href=\"<#GlobalValue_BaseURL>webdb?-fmt=index.html&-tok_fmt1=");
    const QString listEntry = link + tableName + QStringLiteral("list.html\">") + title;
    if (pageKind == QLatin1String("card"))
        return link + tableName + QStringLiteral(".html\">") + title + QStringLiteral("</a></li>\n") +
               listEntry + QStringLiteral("(一覧)</a></li>");
    if (pageKind == QLatin1String("list"))
        return listEntry + QStringLiteral("</a></li>");
    return {};
}

QString AddMenuEntries(const QString& menuText, const QString& entryText) {
    return plat::Replaced(menuText, kMenuMarker, kMenuMarker + QLatin1Char('\n') + entryText);
}
