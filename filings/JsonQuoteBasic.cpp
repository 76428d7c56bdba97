/*
 * Builds the quoted text in one pass, one UTF-16 unit at a time, so surrogate pairs pass through
 * unchanged.
 */
#include "filings/JsonQuoteBasic.h"

QString JsonQuoteBasic(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            // U+001F gives "1f", padded to "001f" and raised to "001F". toUpper binds to the
            // number alone, so the "u" of the escape stays lower case, as JSON requires.
            if (c.unicode() < 0x20)
                out +=
                    QLatin1String("\\u") + QString::number(c.unicode(), 16).rightJustified(4, u'0').toUpper();
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}
