// HTML to text on the input as UTF-8 and as raw UTF-16 units (lone surrogates and all): the
// result equals that of the plain pattern form of the conversion (all five markup steps as
// regular expressions, tests/support/HtmlToTextRules.h) or both refuse the text with the same
// message, and the result has the promised shape: no CR, tab, form feed, no-break or
// ideographic space, no blank line, nothing of code U+0020 or below at either end. The
// pattern form searches to the end of the text at every "<" that has no end: it is asked only
// where that stays fast. The one-pass replacements on the same text give what QString::replace
// gave step by step.
#include "filings/HtmlToText.h"
#include "platform/text/Exception.h"
#include "platform/text/Replacing.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/HtmlToTextRules.h"
#include "tests/support/LineBreakRules.h"

#include <cstring>

namespace {

// The pattern form's time grows with the length times the number of "<" (each searches to
// the end) and of "&" by the thousand (QString::replace moves the rest of the text once every
// 1024 matches): within this, some tens of milliseconds at most, and every text of up to 4095
// characters.
constexpr qsizetype kPatternFormBudget = qsizetype(1) << 24;

void CheckAgainstPatterns(const QString& html, const QString& result, const QString& error) {
    if ((html.count(u'<') + html.count(u'&') / 1024 + 1) * html.size() > kPatternFormBudget)
        return;
    QString expected, expectedError;
    try {
        expected = html_rules::HtmlToTextByRules(html);
    } catch (const plat::Exception& e) {
        expectedError = e.message();
    }
    FUZZ_CHECK(error == expectedError);
    FUZZ_CHECK(result == expected);
}

// QString::replace moves the rest of the text once every 1024 matches: it is asked only on
// texts where that stays fast.
constexpr qsizetype kReplaceFormChars = qsizetype(1) << 18;

// The first one to three characters as the pattern, some after them as its replacement, the
// rest as the text.
void CheckReplacements(const QString& input) {
    if (input.size() > kReplaceFormChars)
        return;
    FUZZ_CHECK(plat::CrLfLineBreaks(input) == line_rules::CrLfByReplace(input));
    FUZZ_CHECK(plat::LineBreaksAsBlanks(input) == line_rules::BlanksByReplace(input));
    const qsizetype patternSize = 1 + input.size() % 3;
    const qsizetype withSize = input.size() % 5;
    if (input.size() < patternSize + withSize)
        return;
    const QString before = input.left(patternSize);
    const QString after = input.mid(patternSize, withSize);
    const QString text = input.mid(patternSize + withSize);
    FUZZ_CHECK(plat::Replaced(text, before, after) == QString(text).replace(before, after));
}

void Check(const QString& html) {
    QString result, error;
    try {
        result = HtmlToText(html);
    } catch (const plat::Exception& e) {
        error = e.message();
    }
    CheckAgainstPatterns(html, result, error);
    CheckReplacements(html);
    for (const QChar c : result)
        FUZZ_CHECK(c != u'\r' && c != u'\t' && c != u'\f' && c != QChar(0x00A0) && c != QChar(0x3000));
    FUZZ_CHECK(result.isEmpty() || (result.front().unicode() > 0x20 && result.back().unicode() > 0x20));
    for (qsizetype i = result.indexOf(u'\n'); i >= 0; i = result.indexOf(u'\n', i + 1)) {
        qsizetype j = i + 1;
        while (j < result.size() && (result[j] == u' ' || result[j] == u'\v'))
            ++j;
        FUZZ_CHECK(j == result.size() || result[j] != u'\n');
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Check(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    QString units(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, (size / 2) * 2);
    Check(units);
    return 0;
}
