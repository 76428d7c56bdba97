#include "platform/text/Text.h"

#include <QStringConverter>
#include <cstring>
#include <langinfo.h>

namespace plat {

namespace {

bool IsControl(QChar c) {
    return c.unicode() <= 0x20;
}

// The locale's codeset when it is neither UTF-8 nor plain ASCII. Qt's own system
// converter is always UTF-8 on Linux, so other codesets go through a converter by name.
// ASCII is what the C locale reports before the locale is set; Qt treats it as UTF-8.
QByteArray NonUtf8Codeset() {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr)
        return {};
    const QByteArray name = QByteArray(codeset).toUpper();
    if (name.isEmpty() || name == "UTF-8" || name == "UTF8" || name == "ANSI_X3.4-1968" || name == "ASCII" ||
        name == "US-ASCII")
        return {};
    return name;
}

// Stateless: an incomplete sequence at the end counts as an error instead of being
// held back for more input. ConvertInitialBom: the code page has no byte-order mark,
// so a leading U+FEFF is text like any other.
constexpr QStringConverter::Flags kSystemFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

QStringDecoder SystemDecoder() {
    const QByteArray name = NonUtf8Codeset();
    if (!name.isEmpty()) {
        QStringDecoder decoder(name.constData(), kSystemFlags);
        if (decoder.isValid())
            return decoder;
    }
    return QStringDecoder(QStringConverter::System, kSystemFlags);
}

QStringEncoder SystemEncoder() {
    const QByteArray name = NonUtf8Codeset();
    if (!name.isEmpty()) {
        QStringEncoder encoder(name.constData(), kSystemFlags);
        if (encoder.isValid())
            return encoder;
    }
    return QStringEncoder(QStringConverter::System, kSystemFlags);
}

// The caller has removed the mark already; a second one would be text.
QString DecodeWith(QStringConverter::Encoding encoding, const QByteArray& bytes) {
    QStringDecoder decoder(encoding,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

} // namespace

QString TrimControl(const QString& text) {
    return TrimRightControl(TrimLeftControl(text));
}

QString TrimLeftControl(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && IsControl(text[start]))
        ++start;
    return text.mid(start);
}

QString TrimRightControl(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && IsControl(text[end - 1]))
        --end;
    return text.left(end);
}

QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString JoinLinesCrLf(const QStringList& lines) {
    QString out;
    for (const QString& line : lines) {
        out += line;
        out += QStringLiteral("\r\n");
    }
    return out;
}

std::optional<QString> DecodeUtf8Strict(const QByteArray& bytes, bool skipBom) {
    QStringConverter::Flags flags = QStringConverter::Flag::Stateless;
    if (!skipBom)
        flags |= QStringConverter::Flag::ConvertInitialBom;
    QStringDecoder decoder(QStringConverter::Utf8, flags);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

qsizetype FirstLineNotUtf8(QByteArrayView bytes) {
    // A line feed never stands inside a valid sequence, so each line is judged alone.
    qsizetype line = 1;
    for (qsizetype start = 0; start <= bytes.size(); ++line) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        if (!bytes.sliced(start, end - start).isValidUtf8())
            return line;
        start = end + 1;
    }
    return 0;
}

QString DecodeSystem(const QByteArray& bytes) {
    QStringDecoder decoder = SystemDecoder();
    return decoder.decode(bytes);
}

QByteArray EncodeSystem(const QString& text) {
    QStringEncoder encoder = SystemEncoder();
    return encoder.encode(text);
}

bool RepresentableInSystem(const QString& text) {
    QStringEncoder encoder = SystemEncoder();
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return false;
    QStringDecoder decoder = SystemDecoder();
    const QString back = decoder.decode(bytes);
    return !decoder.hasError() && back == text;
}

QString KeepSystemRepresentable(const QString& text) {
    if (RepresentableInSystem(text))
        return text;
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // One code point at a time: a surrogate pair stays together.
        const qsizetype n =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QString one = text.mid(i, n);
        if (RepresentableInSystem(one))
            kept += one;
        i += n;
    }
    return kept;
}

DecodedText DecodeByBom(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {DecodeWith(QStringConverter::Utf8, bytes.mid(3)), TextEncoding::Utf8};
    if (bytes.startsWith("\xFF\xFE"))
        return {DecodeWith(QStringConverter::Utf16LE, bytes.mid(2)), TextEncoding::Utf16LE};
    if (bytes.startsWith("\xFE\xFF"))
        return {DecodeWith(QStringConverter::Utf16BE, bytes.mid(2)), TextEncoding::Utf16BE};
    return {DecodeSystem(bytes), TextEncoding::System};
}

QByteArray Encode(const QString& text, TextEncoding encoding, bool withBom) {
    QStringConverter::Encoding qtEncoding = QStringConverter::Utf8;
    QByteArray bom;
    switch (encoding) {
    case TextEncoding::System:
        // The code page has no byte-order mark.
        return EncodeSystem(text);
    case TextEncoding::Utf8:
        qtEncoding = QStringConverter::Utf8;
        bom = "\xEF\xBB\xBF";
        break;
    case TextEncoding::Utf16LE:
        qtEncoding = QStringConverter::Utf16LE;
        bom = "\xFF\xFE";
        break;
    case TextEncoding::Utf16BE:
        qtEncoding = QStringConverter::Utf16BE;
        bom = "\xFE\xFF";
        break;
    }
    // Stateless, so that a lone surrogate at the end is written instead of held back;
    // the mark is added by hand because a stateless encoder leaves it out.
    QStringEncoder encoder(qtEncoding, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    return withBom ? bom + bytes : bytes;
}

QString FormatDateTime(const QString& pattern, const QDateTime& when) {
    const QDate date = when.date();
    const QTime time = when.time();
    const auto pad = [](int value, int width) {
        return QStringLiteral("%1").arg(value, width, 10, QChar(u'0'));
    };
    const auto at = [&pattern](qsizetype i, const char* token) {
        const QString t = QString::fromLatin1(token);
        return pattern.mid(i, t.size()).compare(t, Qt::CaseInsensitive) == 0;
    };

    QString out;
    // The last letter seen, upper-cased: "mm" after "hh" means minutes. Separators
    // such as ":" leave it alone, any other letter replaces it.
    QChar lastLetter;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (at(i, "yyyy")) {
            out += pad(date.year(), 4);
            i += 4;
        } else if (at(i, "yy")) {
            out += pad(date.year() % 100, 2);
            i += 2;
        } else if (at(i, "mm")) {
            out += lastLetter == u'H' ? pad(time.minute(), 2) : pad(date.month(), 2);
            i += 2;
        } else if (at(i, "dd")) {
            out += pad(date.day(), 2);
            i += 2;
        } else if (at(i, "hh")) {
            out += pad(time.hour(), 2);
            i += 2;
        } else if (at(i, "nn")) {
            out += pad(time.minute(), 2);
            i += 2;
        } else if (at(i, "ss")) {
            out += pad(time.second(), 2);
            i += 2;
        } else if (at(i, "zzz")) {
            out += pad(time.msec(), 3);
            i += 3;
        } else {
            out += c;
            i += 1;
        }
        if (c.isLetter() && c.unicode() < 0x80)
            lastLetter = c.toUpper();
    }
    return out;
}

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace plat
