#include "filings/HtmlToText.h"

#include "platform/regex/Regex.h"
#include "platform/text/Text.h"

#include <array>
#include <string_view>

namespace {

struct Replacement {
    const char16_t* pattern;
    const char16_t* with;
};

// The line breaks of bare br/hr tags and closing block tags; these patterns cost time in
// proportion to the text, so they stay regular expressions. Scripts, styles and the remaining
// tags are scanned by hand below: as patterns they search to the end of the text at every "<"
// that has no ">" (or closing tag) after it.
constexpr std::array<Replacement, 2> kBreakSteps = {{
    {u"(?i)<\\s*(br|hr)\\s*/?>", u"\n"},
    {u"(?i)</\\s*(p|div|li|tr|h[1-6]|section|header|footer|article|table|thead|tbody|tfoot|th|td)>", u"\n"},
}};
// The six character references, each name without its "&".
struct Reference {
    std::u16string_view name;
    char16_t with;
};
constexpr std::array<Reference, 6> kReferences = {{
    {u"nbsp;", u' '},
    {u"amp;", u'&'},
    {u"lt;", u'<'},
    {u"gt;", u'>'},
    {u"quot;", u'"'},
    {u"#39;", u'\''},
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

// One character against one character of a tag or reference name, without regard to case the
// way Unicode case-insensitive matching (the patterns' and QString's) takes it: ASCII letters in
// either case, and the long s (U+017F) for "s".
bool SameLetter(QChar c, char16_t lower) {
    if (lower < u'a' || lower > u'z')
        return c.unicode() == lower;
    return c.unicode() == lower || c.unicode() == lower - 0x20 || (lower == u's' && c.unicode() == 0x017F);
}

// The first place at or after from where the word (lower case, beginning with "<") stands, in
// any case; -1 when there is none.
qsizetype FindWord(QStringView text, std::u16string_view word, qsizetype from) {
    const auto size = static_cast<qsizetype>(word.size());
    for (;;) {
        const qsizetype at = text.indexOf(u'<', from);
        if (at < 0 || at > text.size() - size)
            return -1;
        qsizetype i = 1;
        while (i < size && SameLetter(text[at + i], word[static_cast<std::size_t>(i)]))
            ++i;
        if (i == size)
            return at;
        from = at + 1;
    }
}

// The reference whose name stands at the place, in any case; null when there is none.
const Reference* ReferenceAt(QStringView text, qsizetype at) {
    for (const Reference& r : kReferences) {
        const auto size = static_cast<qsizetype>(r.name.size());
        if (at > text.size() - size)
            continue;
        qsizetype i = 0;
        while (i < size && SameLetter(text[at + i], r.name[static_cast<std::size_t>(i)]))
            ++i;
        if (i == size)
            return &r;
    }
    return nullptr;
}

// Collects the text with some stretches replaced.
class Splicer {
  public:
    explicit Splicer(const QString& text) : text_(text) {}
    void Replace(qsizetype from, qsizetype to, QChar with) {
        Cut(from, to);
        result_.append(with);
    }
    void Cut(qsizetype from, qsizetype to) {
        // Once: QString::reserve asks the allocator again even when the room is there.
        if (copied_ == 0)
            result_.reserve(text_.size());
        result_.append(QStringView(text_).mid(copied_, from - copied_));
        copied_ = to;
    }
    QString Result() {
        if (copied_ == 0)
            return text_;
        result_.append(QStringView(text_).mid(copied_));
        return result_;
    }

  private:
    const QString& text_;
    QString result_;
    qsizetype copied_ = 0;
};

// Each element from "<name" through the first ">" after it to the first "</name>" after that,
// left to right, replaced by a line feed. When an element has no ">" or no closing tag after
// it, none after it has either, so the scan ends there.
QString ReplaceElements(const QString& text, std::u16string_view open, std::u16string_view close) {
    Splicer out(text);
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = FindWord(text, open, from);
        if (start < 0)
            break;
        const qsizetype gt = text.indexOf(u'>', start + static_cast<qsizetype>(open.size()));
        if (gt < 0)
            break;
        const qsizetype end = FindWord(text, close, gt + 1);
        if (end < 0)
            break;
        from = end + static_cast<qsizetype>(close.size());
        out.Replace(start, from, u'\n');
    }
    return out.Result();
}

// Everything from a "<" to the next ">", with at least one character between them, removed,
// left to right ("<>" stays). A "<" with no ">" after it means no later one has one either.
QString RemoveTags(const QString& text) {
    Splicer out(text);
    qsizetype from = 0;
    for (;;) {
        const qsizetype lt = text.indexOf(u'<', from);
        if (lt < 0)
            break;
        const qsizetype gt = text.indexOf(u'>', lt + 1);
        if (gt < 0)
            break;
        from = lt + 1;
        if (gt == lt + 1)
            continue;
        from = gt + 1;
        out.Cut(lt, from);
    }
    return out.Result();
}

// The six references decoded in one pass, with the result they had when each kind was
// replaced in the whole text in turn, "&nbsp;" first and "&amp;" second: an "&amp;" followed
// by the name of one of the last four is decoded twice ("&amp;lt;" gives "<"), one followed
// by "nbsp;" or "amp;" once.
QString DecodeReferences(const QString& text) {
    Splicer out(text);
    qsizetype from = 0;
    for (qsizetype amp; (amp = text.indexOf(u'&', from)) >= 0;) {
        const Reference* r = ReferenceAt(text, amp + 1);
        from = amp + 1;
        if (!r)
            continue;
        from += static_cast<qsizetype>(r->name.size());
        const Reference* second = r == &kReferences[1] ? ReferenceAt(text, from) : nullptr;
        if (second && second > &kReferences[1]) {
            r = second;
            from += static_cast<qsizetype>(r->name.size());
        }
        out.Replace(amp, from, r->with);
    }
    return out.Result();
}

} // namespace

QString HtmlToText(const QString& html) {
    static const CompiledSteps<kBreakSteps.size()> breaks(kBreakSteps);
    static const CompiledSteps<kSpaceSteps.size()> spaces(kSpaceSteps);
    plat::regex::CheckUtf16(html);
    QString text = ReplaceElements(html, u"<script", u"</script>");
    text = ReplaceElements(text, u"<style", u"</style>");
    text = RemoveTags(breaks.Apply(text));
    return plat::TrimControl(spaces.Apply(DecodeReferences(text)));
}
