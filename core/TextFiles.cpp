#include "core/TextFiles.h"

#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "platform/text/Replacing.h"
#include "platform/text/Text.h"

#include <QFileInfo>

QString ReadTextFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return {};
    const auto bytes = plat::ReadAllBytes(path);
    if (!bytes)
        return {};
    const auto text = plat::DecodeUtf8Strict(*bytes, true);
    if (!text)
        return {};
    return plat::JoinLinesCrLf(plat::SplitLines(*text));
}

QByteArray ReadFileBytesOrThrow(const QString& path) {
    QString error;
    const auto bytes = plat::ReadAllBytes(path, &error);
    if (!bytes)
        throw plat::FileOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, error));
    return *bytes;
}

QString ReadUtf8FileOrThrow(const QString& path) {
    QByteArray data = ReadFileBytesOrThrow(path);
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    return QString::fromUtf8(data);
}

bool WriteTextFile(const QString& path, const QString& text) {
    // System calls take a path as zero-terminated text, so a zero character inside could make it
    // name another file.
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    return plat::WriteAllBytes(path, plat::Encode(text, plat::TextEncoding::Utf8, true));
}

QString GetDelimitedField(const QString& text, const QString& delimiter, int n) {
    if (n < 0)
        return {};
    QString work = plat::Replaced(plat::Replaced(text, u"\r\n", u"<br_rn />"), u"\n", u"<br_n />");
    if (!delimiter.isEmpty())
        work = plat::Replaced(work, delimiter, u"\n");
    work += QLatin1Char('\n');
    const QStringList lines = plat::SplitLines(work);
    if (n >= lines.size())
        return {};
    const QString field =
        plat::Replaced(plat::Replaced(lines.at(n), u"<br_rn />", u"\r\n"), u"<br_n />", u"\n");
    // The field passes through the system code page, as its callers expect.
    return plat::DecodeSystem(plat::EncodeSystem(field));
}

// Searches from left to right without overlap, so k delimiters give k + 1 pieces: "a,,b" at ","
// gives "a", "" and "b".
QStringList SplitText(const QString& text, const QString& delimiter) {
    QStringList pieces;
    if (text.isEmpty() || delimiter.isEmpty())
        return pieces;
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = text.indexOf(delimiter, start);
        if (at < 0)
            break;
        pieces << text.mid(start, at - start);
        start = at + delimiter.size();
    }
    pieces << text.mid(start);
    return pieces;
}
