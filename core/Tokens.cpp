#include "core/Tokens.h"

namespace {

bool isIdentStart(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool isIdentPart(QChar c) {
    return isIdentStart(c) || (c.unicode() >= '0' && c.unicode() <= '9');
}

// Space and the control characters below it, so tabs and line breaks count as blanks too.
bool isBlank(QChar c) {
    return c.unicode() <= 32;
}

// The name as FindTokenLine compares it (QString's comparison without regard to case): each
// unit case-folded, a low surrogate after a high one as the pair's folded code point.
std::u32string NameKey(QStringView name) {
    std::u32string key;
    key.reserve(static_cast<std::size_t>(name.size()));
    char32_t last = 0;
    for (const QChar unit : name) {
        char32_t code = unit.unicode();
        if (QChar::isLowSurrogate(code) && QChar::isHighSurrogate(last))
            code = QChar::surrogateToUcs4(static_cast<char16_t>(last), unit.unicode());
        last = unit.unicode();
        key += QChar::toCaseFolded(code);
    }
    return key;
}

} // namespace

qsizetype FindTokenLine(const QStringList& tokens, const QString& name) {
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString& line = tokens.at(i);
        // The size test guards at(). "tok_a=1" matches "TOK_A" but not "tok_", because the
        // character after that is "a" and not "=".
        if (line.size() > name.size() && line.at(name.size()) == QLatin1Char('=') &&
            QStringView(line).left(name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TokenValue(const QStringList& tokens, const QString& name) {
    const qsizetype i = FindTokenLine(tokens, name);
    if (i < 0)
        return {};
    return tokens.at(i).mid(name.size() + 1);
}

// A line's name is the text before its first "="; a name without "=" matches exactly the
// lines whose name it equals, so only those go into the index.
TokenIndex::TokenIndex(const QStringList& tokens) : tokens_(tokens) {
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const qsizetype eq = tokens.at(i).indexOf(QLatin1Char('='));
        if (eq > 0)
            first_.try_emplace(NameKey(QStringView(tokens.at(i)).left(eq)), i);
    }
}

qsizetype TokenIndex::Find(const QString& name) const {
    if (name.isEmpty() || name.contains(QLatin1Char('=')))
        return FindTokenLine(tokens_, name);
    const auto found = first_.find(NameKey(name));
    return found == first_.end() ? -1 : found->second;
}

QString TokenIndex::Value(const QString& name) const {
    const qsizetype i = Find(name);
    return i < 0 ? QString() : tokens_.at(i).mid(name.size() + 1);
}

void StoreToken(QStringList& tokens, const QString& name, const QString& value) {
    if (!name.contains(QLatin1String("tok_")))
        return;
    const qsizetype i = FindTokenLine(tokens, name);
    if (i < 0) {
        // With no line to delete, an empty value is stored as "name=".
        tokens << name + QLatin1Char('=') + value;
    } else if (!value.isEmpty()) {
        tokens[i] = name + QLatin1Char('=') + value;
    } else {
        // Removes the first match alone; a later line of the same name is then the one found.
        tokens.removeAt(i);
    }
}

QString ExpandTags(const QString& text, const std::function<QString(const QString&)>& lookup) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('<')) {
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && isBlank(text.at(j)))
            ++j;
        if (j >= n || text.at(j) != QLatin1Char('#')) {
            // Not a tag: the "<" stays, the blanks after it are dropped.
            out += c;
            i = j;
            continue;
        }
        j++; // past "#"
        while (j < n && isBlank(text.at(j)))
            ++j;
        // The name is an identifier, a single other character, or empty for "<#>"; lookup is
        // called in each of these cases. For "<#a-b>" the name is "a", and "-b" is skipped with
        // the parameters.
        QString name;
        if (j < n && isIdentStart(text.at(j))) {
            const qsizetype s = j;
            while (j < n && isIdentPart(text.at(j)))
                ++j;
            name = text.mid(s, j - s);
        } else if (j < n && text.at(j) != QLatin1Char('>')) {
            name = text.at(j);
            ++j;
        }
        // The tag ends at the next ">" outside quotes; its parameters are not used.
        QChar quote;
        // In "<#a t='>'>x" the quoted ">" is passed over and "x" follows the replacement. A quote
        // left open hides later ">" characters, so the tag then runs to the end of the text.
        while (j < n) {
            const QChar d = text.at(j);
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('"') || d == QLatin1Char('\'')) {
                quote = d;
            } else if (d == QLatin1Char('>')) {
                break;
            }
            ++j;
        }
        out += lookup(name);
        i = (j < n) ? j + 1 : n;
    }
    return out;
}
