/*
 * Turns the text into CR LF lines and writes them as one UTF-8 file, reporting failure by
 * exception.
 */
#include "review/PdfTextFile.h"

#include "platform/files/Files.h"
#include "platform/text/Exception.h"

QString PdfTextFileContent(const QString& text) {
    QString content;
    // Room for one extra unit per 16, a guess at the added line ends; a text with shorter lines
    // still fits, since the string grows.
    content.reserve(text.size() + text.size() / 16 + 2);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        content += QStringView(text).mid(start, i - start);
        content += QLatin1String("\r\n");
        // CR LF counts as one break: without this skip, "a\r\nb" would gain an empty line between
        // a and b.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size()) {
        content += QStringView(text).mid(start);
        content += QLatin1String("\r\n");
    }
    return content;
}

qsizetype WritePdfTextFile(const QString& path, const QString& text) {
    QString target = path;
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString content = PdfTextFileContent(text);
    QString error;
    if (!plat::WriteFileAtomic(target, content.toUtf8(), &error))
        throw plat::Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(target, error));
    // Counts the converted content, not the input or the bytes: "a\nb" becomes "a\r\nb\r\n" and
    // gives 6.
    return content.size();
}
