#include "platform/json/Json.h"

namespace plat::json {

namespace {

bool needsEscape(char16_t c, bool escapeSlash, bool asciiOnly) {
    return c < 0x20 || c == '"' || c == '\\' || (escapeSlash && c == '/') || (asciiOnly && c > 0x7F);
}

// The units from p that are written as they are: a surrogate only as half of a pair, since a
// lone one has no UTF-8 form and would reach the peer as "?".
const QChar* plainRun(const QChar* p, const QChar* end, bool escapeSlash, bool asciiOnly) {
    while (p != end) {
        const char16_t c = p->unicode();
        if (!asciiOnly && QChar::isHighSurrogate(c) && end - p >= 2 && p[1].isLowSurrogate()) {
            p += 2;
            continue;
        }
        if (needsEscape(c, escapeSlash, asciiOnly) || QChar::isSurrogate(c))
            break;
        ++p;
    }
    return p;
}

void writeEscaped(QString& out, QStringView s, bool escapeSlash, bool asciiOnly) {
    static const char hex[] = "0123456789ABCDEF";
    const QChar* p = s.data();
    const QChar* const end = p + s.size();
    while (p != end) {
        // Copy the run that needs no escape in one go.
        const QChar* run = p;
        p = plainRun(p, end, escapeSlash, asciiOnly);
        out.append(run, p - run);
        if (p == end)
            break;
        const char16_t c = p->unicode();
        switch (c) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '/':
            out += QLatin1String("\\/");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default: {
            const char esc[] = {'\\',        'u', hex[c >> 12], hex[(c >> 8) & 0xF], hex[(c >> 4) & 0xF],
                                hex[c & 0xF]};
            out += QLatin1String(esc, sizeof esc);
        }
        }
        ++p;
    }
}

void writeString(QString& out, const QString& s, bool escapeSlash = true, bool asciiOnly = false) {
    out += QLatin1Char('"');
    writeEscaped(out, s, escapeSlash, asciiOnly);
    out += QLatin1Char('"');
}

void write(QString& out, const Value& v, bool asciiOnly) {
    switch (v.kind()) {
    case Kind::Null:
    case Kind::Bool:
    case Kind::Number:
        out += v.text();
        break;
    case Kind::String:
        writeString(out, v.stringValue(), true, asciiOnly);
        break;
    case Kind::Array:
        out += QLatin1Char('[');
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i)
                out += QLatin1Char(',');
            write(out, v.at(i), asciiOnly);
        }
        out += QLatin1Char(']');
        break;
    case Kind::Object: {
        out += QLatin1Char('{');
        bool first = true;
        for (const auto& [name, member] : v.members()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            writeString(out, name, true, asciiOnly);
            out += QLatin1Char(':');
            write(out, member, asciiOnly);
        }
        out += QLatin1Char('}');
        break;
    }
    }
}

} // namespace

QString ToJson(const Value& v) {
    QString out;
    write(out, v, false);
    return out;
}

QString ToJsonAscii(const Value& v) {
    QString out;
    write(out, v, true);
    return out;
}

QString QuoteString(const QString& text, bool escapeSlash) {
    QString out;
    out.reserve(text.size() + 2);
    writeString(out, text, escapeSlash);
    return out;
}

void AppendEscaped(QString& out, QStringView text, bool escapeSlash) {
    writeEscaped(out, text, escapeSlash, false);
}

} // namespace plat::json
