#pragma once
// HTML to text in its plain pattern form: the five markup steps as regular expressions and
// the six character references replaced in the whole text one kind after another. Slow on
// some texts (a "<" with no ">" after it searches to the end), but plainly right: the tests
// and the fuzz target hold the conversion to it.
#include "platform/regex/Regex.h"
#include "platform/text/Text.h"

#include <memory>
#include <utility>
#include <vector>

namespace html_rules {

// Each pattern with its replacement; compiled once.
using Steps = std::vector<std::pair<std::unique_ptr<plat::regex::Regex>, QString>>;

inline Steps Compile(const std::vector<std::pair<const char*, const char*>>& steps) {
    Steps compiled;
    for (const auto& [pattern, with] : steps)
        compiled.emplace_back(std::make_unique<plat::regex::Regex>(QString::fromUtf8(pattern)),
                              QString::fromUtf8(with));
    return compiled;
}

inline QString Apply(const Steps& steps, QString text) {
    for (const auto& [regex, with] : steps)
        text = regex->ReplaceAll(text, with);
    return text;
}

inline QString ReplaceReferences(QString text) {
    for (const auto& [reference, with] : std::vector<std::pair<const char*, const char*>>{
             {"&nbsp;", " "}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}})
        text.replace(QString::fromUtf8(reference), QString::fromUtf8(with), Qt::CaseInsensitive);
    return text;
}

// Throws plat::Exception as the conversion does.
inline QString HtmlToTextByRules(const QString& html) {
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
    return plat::TrimControl(Apply(spaces, ReplaceReferences(Apply(markup, html))));
}

} // namespace html_rules
