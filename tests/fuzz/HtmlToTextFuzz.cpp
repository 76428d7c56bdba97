// HTML to text on the input as UTF-8 and as raw UTF-16 units (lone surrogates and all): the
// result equals that of the plain pattern form of the conversion (all five markup steps as
// regular expressions, kept here as the reference) or both refuse the text with the same
// message, and the result has the promised shape: no CR, tab, form feed, no-break or
// ideographic space, no blank line, nothing of code U+0020 or below at either end.
#include "filings/HtmlToText.h"
#include "platform/regex/Regex.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Each pattern with its replacement; compiled once.
using Steps = std::vector<std::pair<std::unique_ptr<plat::regex::Regex>, QString>>;

Steps Compile(const std::vector<std::pair<const char*, const char*>>& steps) {
    Steps compiled;
    for (const auto& [pattern, with] : steps)
        compiled.emplace_back(std::make_unique<plat::regex::Regex>(QString::fromUtf8(pattern)),
                              QString::fromUtf8(with));
    return compiled;
}

QString Apply(const Steps& steps, QString text) {
    for (const auto& [regex, with] : steps)
        text = regex->ReplaceAll(text, with);
    return text;
}

QString Reference(const QString& html) {
    static const Steps markup = Compile({
        {"(?is)<script[^>]*>.*?</script>", "\n"},
        {"(?is)<style[^>]*>.*?</style>", "\n"},
        {"(?i)<\\s*(br|hr)\\s*/?>", "\n"},
        {"(?i)</\\s*(p|div|li|tr|h[1-6]|section|header|footer|article|table|thead|tbody|tfoot|th|td)>", "\n"},
        {"(?is)<[^>]+>", ""},
    });
    static const Steps spaces = Compile({
        {"[\\x{00A0}\\x{3000}]", " "},
        {"[ \\t\\r\\f]+", " "},
        {"\\n\\s*\\n+", "\n"},
    });
    QString text = Apply(markup, html);
    for (const auto& [reference, with] : std::vector<std::pair<const char*, const char*>>{
             {"&nbsp;", " "}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}})
        text.replace(QString::fromUtf8(reference), QString::fromUtf8(with), Qt::CaseInsensitive);
    return plat::TrimControl(Apply(spaces, text));
}

void Check(const QString& html) {
    QString result, expected, error, expectedError;
    try {
        result = HtmlToText(html);
    } catch (const plat::Exception& e) {
        error = e.message();
    }
    try {
        expected = Reference(html);
    } catch (const plat::Exception& e) {
        expectedError = e.message();
    }
    FUZZ_CHECK(error == expectedError);
    FUZZ_CHECK(result == expected);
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
