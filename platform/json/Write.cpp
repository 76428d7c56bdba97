/*
 * Writes values as compact JSON text and quotes or escapes single strings. A recursive walk
 * appends everything to one output string; strings and member names go through writeEscaped, which
 * alternates between copying a run that plainRun found and escaping the unit that stopped it. A
 * StringForm carries the escaping choices down to both, so they agree on where a run ends.
 */
#include "platform/json/Json.h"

namespace plat::json {

namespace {

// How one string is written: the public quoting form, and whether every character above 127 is
// written as \u (the ASCII writer).
struct StringForm {
    QuoteForm quote;
    bool asciiOnly = false;
};

bool needsEscape(char16_t c, const StringForm& form) {
    return c < 0x20 || c == '"' || c == '\\' || (form.quote.escapeSlash && c == '/') ||
           (form.asciiOnly && c > 0x7F);
}

// The units from p that are written as they are: a surrogate only as half of a pair (a lone one
// has no UTF-8 form and would reach the peer as "?"), unless the form leaves lone ones as they are.
const QChar* plainRun(const QChar* p, const QChar* end, const StringForm& form) {
    const bool slash = form.quote.escapeSlash;
    while (p != end) {
        // Printable ASCII, nearly all of a large value, is passed over in a tight loop.
        const auto* q = reinterpret_cast<const char16_t*>(p);
        const auto* const e = reinterpret_cast<const char16_t*>(end);
        // Units from 0x7F up leave this loop only to be judged below; most forms of text then come
        // straight back to it.
        while (q != e && *q >= 0x20 && *q < 0x7F && *q != '"' && *q != '\\' && !(slash && *q == '/'))
            ++q;
        p = reinterpret_cast<const QChar*>(q);
        if (p == end)
            break;
        const char16_t c = p->unicode();
        if (!form.asciiOnly && QChar::isHighSurrogate(c) && end - p >= 2 && p[1].isLowSurrogate()) {
            p += 2;
            continue;
        }
        // Whole pairs were passed above, so outside the ASCII form a surrogate seen here is a lone
        // one.
        if (needsEscape(c, form) || (form.quote.escapeLoneSurrogates && QChar::isSurrogate(c)))
            break;
        ++p;
    }
    return p;
}

void appendHexEscape(QString& out, char16_t c) {
    static const char hex[] = "0123456789ABCDEF";
    const char esc[] = {'\\', 'u', hex[c >> 12], hex[(c >> 8) & 0xF], hex[(c >> 4) & 0xF], hex[c & 0xF]};
    out += QLatin1String(esc, sizeof esc);
}

// Adds no quotes. For a"b it copies a, writes \" and copies b. Each round either ends or steps
// past one escaped unit, so the loop always finishes.
void writeEscaped(QString& out, QStringView s, const StringForm& form) {
    const QChar* p = s.data();
    const QChar* const end = p + s.size();
    while (p != end) {
        // Copy the run that needs no escape in one go.
        const QChar* run = p;
        p = plainRun(p, end, form);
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
        // Reached only with escapeSlash set; otherwise plainRun passes the slash as plain.
        case '/':
            out += QLatin1String("\\/");
            break;
        case '\b':
            if (form.quote.shortControlEscapes)
                out += QLatin1String("\\b");
            else
                appendHexEscape(out, c);
            break;
        case '\f':
            if (form.quote.shortControlEscapes)
                out += QLatin1String("\\f");
            else
                appendHexEscape(out, c);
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
        // The remaining control characters, lone surrogates the form escapes and, in the ASCII
        // form, everything above 0x7F.
        default:
            appendHexEscape(out, c);
        }
        ++p;
    }
}

void writeString(QString& out, const QString& s, const StringForm& form = {}) {
    out += QLatin1Char('"');
    writeEscaped(out, s, form);
    out += QLatin1Char('"');
}

// Recurses once per nesting level and sets no limit of its own.
void write(QString& out, const Value& v, bool asciiOnly) {
    switch (v.kind()) {
    case Kind::Null:
    case Kind::Bool:
    case Kind::Number:
        out += v.text();
        break;
    case Kind::String:
        writeString(out, v.stringValue(), {{}, asciiOnly});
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
        // Members come out in insertion order, duplicates included.
        for (const auto& [name, member] : v.members()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            writeString(out, name, {{}, asciiOnly});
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
    QuoteForm form;
    form.escapeSlash = escapeSlash;
    return QuoteString(text, form);
}

QString QuoteString(const QString& text, const QuoteForm& form) {
    QString out;
    // Room for the two quotes and a text without escapes; each escape makes the string longer than
    // this.
    out.reserve(text.size() + 2);
    writeString(out, text, {form, false});
    return out;
}

// Appends without quotes, so a string can be built in pieces. A surrogate pair split between two
// calls is seen as two lone halves.
void AppendEscaped(QString& out, QStringView text, bool escapeSlash) {
    StringForm form;
    form.quote.escapeSlash = escapeSlash;
    writeEscaped(out, text, form);
}

} // namespace plat::json
