#include "filings/HtmlToText.h"

#include "platform/regex/Regex.h"
#include "platform/text/Text.h"

#include <array>

namespace {

struct Replacement {
    const char16_t* pattern;
    const char16_t* with;
};

// Steps 1 to 5 run before the references are decoded, 12 to 14 after.
constexpr std::array<Replacement, 5> kMarkupSteps = {{
    {u"(?is)<script[^>]*>.*?</script>", u"\n"},
    {u"(?is)<style[^>]*>.*?</style>", u"\n"},
    {u"(?i)<\\s*(br|hr)\\s*/?>", u"\n"},
    {u"(?i)</\\s*(p|div|li|tr|h[1-6]|section|header|footer|article|table|thead|tbody|tfoot|th|td)>", u"\n"},
    {u"(?is)<[^>]+>", u""},
}};
constexpr std::array<Replacement, 6> kReferences = {{
    {u"&nbsp;", u" "},
    {u"&amp;", u"&"},
    {u"&lt;", u"<"},
    {u"&gt;", u">"},
    {u"&quot;", u"\""},
    {u"&#39;", u"'"},
}};
constexpr std::array<Replacement, 3> kSpaceSteps = {{
    {u"[\\x{00A0}\\x{3000}]", u" "},
    {u"[ \\t\\r\\f]+", u" "},
    {u"\\n\\s*\\n+", u"\n"},
}};

// The patterns are compiled once, on first use.
template <std::size_t N> struct CompiledSteps {
    explicit CompiledSteps(const std::array<Replacement, N>& steps) {
        for (std::size_t i = 0; i < N; ++i) {
            regex[i] = std::make_unique<plat::regex::Regex>(QString::fromUtf16(steps[i].pattern));
            with[i] = QString::fromUtf16(steps[i].with);
        }
    }
    QString Apply(QString text) const {
        for (std::size_t i = 0; i < N; ++i)
            text = regex[i]->ReplaceAll(text, with[i]);
        return text;
    }
    std::array<std::unique_ptr<plat::regex::Regex>, N> regex;
    std::array<QString, N> with;
};

} // namespace

QString HtmlToText(const QString& html) {
    static const CompiledSteps<kMarkupSteps.size()> markup(kMarkupSteps);
    static const CompiledSteps<kSpaceSteps.size()> spaces(kSpaceSteps);
    QString text = markup.Apply(html);
    for (const Replacement& r : kReferences)
        text.replace(QString::fromUtf16(r.pattern), QString::fromUtf16(r.with), Qt::CaseInsensitive);
    return plat::TrimControl(spaces.Apply(text));
}
