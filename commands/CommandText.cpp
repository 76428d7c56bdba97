#include "commands/CommandText.h"

#include "core/Tokens.h"
#include "platform/text/Replacing.h"
#include "platform/text/Text.h"

namespace {

// In the order they are searched.
const char16_t* const kAdmissionKeywords[] = {
    u"tok_value",
    u"cmd=",
    u"SetToken=",
    u"execSQLFile=",
    u"ExecTimerScriptFile1=",
    u"LoadFromFile1=",
    u"CDP_InsertText=",
    u"CDP_MouseClick=",
    u"CDP_KeyEvent=",
    u"execScript005=",
    u"execScript007=",
    u"execScript008=",
    u"execScript009=",
    u"execScript010=",
    u"execScript011=",
    u"execScript012=",
    u"execScript006=",
    u"Browser2Close=",
    u"Clipboard1SetText=",
    u"SaveLog1=",
    u"execScript=",
};

} // namespace

QString CommandTextCopy(const QString& text) {
    if (plat::RepresentableInSystem(text))
        return text;
    // A character the code page lacks becomes its default character, one "?" for each.
    QString copy;
    // Walks by whole characters: a surrogate pair counts as one, so an emoji the code page lacks
    // yields one "?", not two.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString character = text.mid(i, length);
        copy += plat::RepresentableInSystem(character) ? character : QStringLiteral("?");
        i += length;
    }
    return copy;
}

// This is only a coarse gate: a text with "tok_value" or "cmd=" passes although the command chain
// has no such row, and then reaches the fallback.
QString AdmissionKeyword(const QString& copy) {
    for (const char16_t* keyword : kAdmissionKeywords) {
        const QString word = QString::fromUtf16(keyword);
        if (copy.contains(word, Qt::CaseSensitive))
            return word;
    }
    return {};
}

QStringList CommandPairs(const QString& copy) {
    return plat::SplitLines(plat::Replaced(copy, u"&", u"\r\n"));
}

QString CommandValue(const QStringList& pairs, const QString& name) {
    // The same lookup as the token list's: the first "name=" line, case ignored.
    return TokenValue(pairs, name);
}

QString PairName(const QString& line) {
    const qsizetype at = line.indexOf(QLatin1Char('='));
    return at < 0 ? QString() : line.left(at);
}

QString PairValue(const QString& line) {
    const qsizetype at = line.indexOf(QLatin1Char('='));
    // Only the first "=" separates, so "a=b=c" has the value "b=c".
    return at < 0 ? QString() : line.mid(at + 1);
}

QString ReplaceBreakCode(QString value, QStringView code) {
    return plat::Replaced(value, code, u"\r\n");
}
