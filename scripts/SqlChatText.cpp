#include "scripts/SqlChatText.h"

#include "core/JsonText.h"
#include "platform/text/Replacing.h"

namespace {

constexpr qsizetype kMaxLogIdLength = 100;

QString Replaced(const QString& text, const char* from, const char* to) {
    return plat::Replaced(text, QString::fromLatin1(from), QString::fromLatin1(to));
}

} // namespace

QString RewriteSqlChatPrompt(const QString& prompt) {
    // CR LF goes first; otherwise the LF step would leave a stray CR before each "\\n".
    QString text = Replaced(prompt, "\r\n", "\\n");
    text = Replaced(text, "\n", "\\n");
    // Pairs are taken from the left: "a||b" becomes "a#b", and "|||" becomes "#|".
    text = Replaced(text, "||", "#");
    text = Replaced(text, "[[", "<");
    return Replaced(text, "]]", ">");
}

QString RewriteSqlChatAnswer(const QString& answer) {
    // No replacement produces a character that a later one looks for, so nothing is converted
    // twice.
    QString text = Replaced(answer, "\n", "\\n");
    text = Replaced(text, "#", "||");
    text = Replaced(text, "<", "[[");
    return Replaced(text, ">", "]]");
}

QString RewriteSqlChatReply(const QString& reply) {
    return Replaced(reply, "\n", "\\n");
}

QString SqlChatRequestBody(const QString& model, const QString& rewrittenPrompt) {
    QString content;
    content.reserve(rewrittenPrompt.size() + 16);
    for (qsizetype i = 0; i < rewrittenPrompt.size(); ++i) {
        const QChar c = rewrittenPrompt.at(i);
        if (c == QLatin1Char('"')) {
            content += QLatin1String("\\\"");
        } else if (c == QLatin1Char('\\')) {
            // The kept backslash joins the "n" added in the next round. With two backslashes
            // before an "n", the first is doubled and the second kept, which JSON reads as one
            // backslash and a line feed.
            const bool lineFeed =
                i + 1 < rewrittenPrompt.size() && rewrittenPrompt.at(i + 1) == QLatin1Char('n');
            content += lineFeed ? QLatin1String("\\") : QLatin1String("\\\\");
        } else if (c.unicode() < 32) {
            // Meets tabs and lone CRs; line feeds were already turned into two characters by the
            // prompt rewrite.
            content += JsonEscape(QString(c));
        } else {
            content += c;
        }
    }
    // JsonQuote brings its own quotes for the model, while the content is escaped above and gets
    // its quotes here.
    return QStringLiteral("{\"model\": ") + JsonQuote(model) +
           QStringLiteral(",\"messages\": [{\"role\": \"user\", \"content\": \"") + content +
           QStringLiteral("\"}]}");
}

QString SafeChatLogId(const QString& id) {
    QString out;
    // Each UTF-16 unit gives exactly one character, so cutting first also bounds the result:
    // "ab/c:1" becomes "ab_c_1", and an empty id stays empty.
    for (const QChar c : QStringView(id).left(kMaxLogIdLength)) {
        const char16_t u = c.unicode();
        const bool safe = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                          u == '-' || u == '_' || u == '.';
        out += safe ? c : QLatin1Char('_');
    }
    return out;
}
