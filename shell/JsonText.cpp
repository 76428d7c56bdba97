/*
 * Writes text as JSON or script string literals and reads single members out of parsed JSON.
 * JsonEscape and JsonQuote share appendEscaped and differ only in the surrounding quotes. The
 * readers accept a null object and fall back to an empty string, zero or null, so a caller cannot
 * tell a missing member from one holding that value.
 */
#include "shell/JsonText.h"

namespace {

void appendEscaped(QString& out, const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case 8:
            out += QLatin1String("\\b");
            break;
        case 9:
            out += QLatin1String("\\t");
            break;
        case 10:
            out += QLatin1String("\\n");
            break;
        case 12:
            out += QLatin1String("\\f");
            break;
        case 13:
            out += QLatin1String("\\r");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        default:
            if (u < 32) {
                out += QLatin1String("\\u00");
                out += QLatin1Char(hex[(u >> 4) & 0xF]);
                out += QLatin1Char(hex[u & 0xF]);
            } else {
                out += c;
            }
        }
    }
}

} // namespace

QString JsonEscape(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text);
    return out;
}

QString JsonQuote(const QString& text) {
    QString out;
    out.reserve(text.size() + 10);
    out += QLatin1Char('"');
    appendEscaped(out, text);
    out += QLatin1Char('"');
    return out;
}

QString JsQuote(const QString& text) {
    QString body = text;
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash just put before a quote. The text a"b\c becomes "a\"b\\c".
    body.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    body.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + body + QLatin1Char('"');
}

QString JsonMemberText(const plat::json::Value* object, const QString& name) {
    if (!object)
        return {};
    const plat::json::Value* member = object->find(name);
    return member ? member->text() : QString();
}

int JsonMemberInt(const plat::json::Value* object, const QString& name) {
    const QString text = JsonMemberText(object, name);
    if (text.isEmpty())
        return 0;
    bool ok = false;
    // The whole text must be an integer in range: "42" gives 42, while "4.5" or "abc" fails and
    // gives 0.
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

double JsonMemberFloat(const plat::json::Value* object, const QString& name) {
    const QString text = JsonMemberText(object, name);
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    // JSON numbers always use "." whatever the locale says.
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

const plat::json::Value* JsonMemberObject(const plat::json::Value* object, const QString& name) {
    if (!object)
        return nullptr;
    const plat::json::Value* member = object->find(name);
    // A member of another kind, such as a string or an array, gives null just as a missing one
    // does.
    return (member && member->isObject()) ? member : nullptr;
}
