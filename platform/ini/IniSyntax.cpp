/*
 * Classifies one settings line at a time without any memory of earlier lines, so tracking the
 * current section is left to the callers.
 */
#include "platform/ini/IniSyntax.h"

#include "platform/text/Text.h"

namespace plat::ini {

ParsedLine ParseLine(const QString& line) {
    ParsedLine parsed;
    const QString text = TrimControl(line);
    if (text.isEmpty() || text.startsWith(u';'))
        return parsed;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.lastIndexOf(u']');
        if (close > 0) {
            parsed.kind = LineKind::Section;
            parsed.name = TrimControl(text.mid(1, close - 1));
        }
        // A "[" line never falls through to the key rule: "[a=b" is Other, not a key named "[a".
        return parsed;
    }
    // Splitting at the first "=" keeps later ones in the value: "a=b=c" gives "b=c".
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return parsed;
    const QString name = TrimControl(text.left(eq));
    if (name.isEmpty())
        return parsed;
    parsed.kind = LineKind::Key;
    parsed.name = name;
    parsed.value = TrimControl(text.mid(eq + 1));
    return parsed;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace plat::ini
