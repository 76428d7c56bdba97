#include "scripts/SqlScriptText.h"

#include "core/TextFiles.h"
#include "core/Tokens.h"
#include "platform/text/Replacing.h"

namespace {

const QString kGuard = QString(QChar(0xFF05)); // FULLWIDTH PERCENT SIGN

char16_t AsciiLower(char16_t c) {
    return (c >= 'A' && c <= 'Z') ? char16_t(c + ('a' - 'A')) : c;
}

} // namespace

QString SqlPieceSeparator() {
    return QStringLiteral("/*") + QString(30, QLatin1Char('-')) + QStringLiteral("*/");
}

QString ReplaceHashSeparators(const QString& script) {
    return plat::Replaced(script, QString(30, QLatin1Char('#')), SqlPieceSeparator());
}

QStringList SplitSqlPieces(const QString& script) {
    return SplitText(script, SqlPieceSeparator());
}

QString ExpandSqlTags(const QString& text, const std::function<QString(const QString&)>& value) {
    QString guarded = text;
    // Percent signs are hidden while tags are expanded, so ExpandTags does not meet those of the
    // SQL text, such as LIKE patterns.
    guarded.replace(QLatin1Char('%'), kGuard);
    // The added line break is why ExecuteSQL trims before it tests for an empty piece.
    QString expanded = ExpandTags(guarded, value) + QStringLiteral("\r\n");
    return expanded.replace(kGuard, QStringLiteral("%"));
}

// Only the text is lowered, so the prefix must be given in lower case. No word boundary is needed:
// "exit" also matches "EXITING".
bool HasSqlPrefix(const QString& text, QLatin1StringView prefix) {
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (AsciiLower(text.at(i).unicode()) != char16_t(prefix.at(i).unicode()))
            return false;
    }
    return true;
}
