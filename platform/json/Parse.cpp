#include "platform/json/Json.h"
#include "platform/json/ValueNodes.h"
#include "platform/text/IntegerText.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::json {

namespace {

// The element counts of the non-empty containers, in the order they open. The first pass
// records them; the second gives each container exactly its room, so no container's storage
// grows by doubling (which would briefly hold three times its size).
using Sizes = std::vector<std::uint32_t>;

// The first unit at or after p that ends a plain run of a string: a quote, a backslash or a
// control character; end when there is none. Long strings without escapes (a page's
// megabytes) are scanned eight units at a time.
const char16_t* plainRunEnd(const char16_t* p, const char16_t* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    const __m128i lastControl = _mm_set1_epi16(0x1F);
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A unit at or below 0x1F saturates to zero when 0x1F is taken from it.
        const __m128i stop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, backslash)),
                         _mm_cmpeq_epi16(_mm_subs_epu16(units, lastControl), zero));
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
        p += 8;
    }
#endif
    while (p != end && *p != '"' && *p != '\\' && *p >= 0x20)
        ++p;
    return p;
}

// The unit of the escape whose backslash p has just passed; p then points past the escape. False
// when it is no escape. Each \uXXXX escape is one UTF-16 unit, so a surrogate pair written as two
// escapes becomes that pair and a lone surrogate stays the unit it names.
bool readEscape(const char16_t*& p, const char16_t* end, char16_t& unit) {
    if (p == end)
        return false;
    switch (*p) {
    case '"':
        unit = '"';
        break;
    case '\\':
        unit = '\\';
        break;
    case '/':
        unit = '/';
        break;
    case 'b':
        unit = '\b';
        break;
    case 'f':
        unit = '\f';
        break;
    case 'n':
        unit = '\n';
        break;
    case 'r':
        unit = '\r';
        break;
    case 't':
        unit = '\t';
        break;
    case 'u': {
        if (end - p < 5)
            return false;
        int code = 0;
        for (int i = 1; i <= 4; ++i) {
            const int d = HexDigit(p[i]);
            if (d < 0)
                return false;
            code = code * 16 + d;
        }
        p += 4;
        unit = static_cast<char16_t>(code);
        break;
    }
    default:
        return false;
    }
    ++p;
    return true;
}

// Where a string value lies in the text: from the unit after its opening quote to its closing
// quote, and the longest run in it without an escape.
struct Span {
    const char16_t* begin = nullptr;
    const char16_t* end = nullptr;
    const char16_t* runBegin = nullptr;
    const char16_t* runEnd = nullptr;
    qsizetype size() const { return end - begin; }
};

// Decodes the escapes of the units [p, end) (whole escapes and plain runs, already checked)
// where they lie; the end of the decoded units.
char16_t* decodeInPlace(char16_t* p, const char16_t* end) {
    char16_t* out = p;
    for (;;) {
        const char16_t* run = p;
        p = const_cast<char16_t*>(plainRunEnd(p, end));
        if (out != run)
            std::memmove(out, run, static_cast<std::size_t>(p - run) * sizeof(char16_t));
        out += p - run;
        if (p == end)
            return out;
        const char16_t* escape = p + 1; // past the backslash
        char16_t unit = 0;
        readEscape(escape, end, unit);
        *out++ = unit;
        p = const_cast<char16_t*>(escape);
    }
}

// Leaves text holding only the string of the span, its escapes decoded where the string lies:
// the text's buffer becomes the string's. The span's longest plain run stays where it is; what
// comes after it moves back over the units the escapes there saved, what comes before it moves
// up to meet it.
void keepDecodedString(QString& text, const Span& span) {
    char16_t* const data = reinterpret_cast<char16_t*>(text.data());
    const char16_t* const units = QStringView(text).utf16();
    char16_t* const runBegin = data + (span.runBegin - units);
    char16_t* const runEnd = data + (span.runEnd - units);
    const char16_t* const end = data + (span.end - units);
    char16_t* const begin = data + (span.begin - units);
    char16_t* const tail = decodeInPlace(runEnd, end);
    const qsizetype head = decodeInPlace(begin, runBegin) - begin;
    char16_t* const start = runBegin - head;
    std::memmove(start, begin, static_cast<std::size_t>(head) * sizeof(char16_t));
    text.truncate(tail - data);
    text.remove(0, start - data);
}

// Recursive descent over UTF-16 units. Every step moves forward, so the work is linear in the
// input; containers count their depth so nesting cannot exhaust the stack. With Build false the
// parser only checks the text and records the sizes and the longest string value; with Build
// true it builds the value, the string value at `longest` (when set) left empty to be filled in
// last.
template <bool Build> class Parser {
  public:
    Parser(QStringView text, Sizes& sizes, Span& longest)
        : p_(text.utf16()), end_(text.utf16() + text.size()), sizes_(sizes), longest_(longest) {}

    // The string value left empty once the value is built; nullptr when none was.
    QString* leftOut() const { return leftOut_; }

    bool document(Value& out) {
        skipBlanks();
        if (!value(out, 0))
            return false;
        skipBlanks();
        return p_ == end_;
    }

  private:
    const char16_t* p_;
    const char16_t* const end_;
    Sizes& sizes_;
    std::size_t nextSize_ = 0; // the second pass's place in sizes_
    Span& longest_;
    QString* leftOut_ = nullptr;
    // The longest plain run of the string read last (first pass).
    const char16_t* runBegin_ = nullptr;
    const char16_t* runEnd_ = nullptr;

    // At the first element of a non-empty container: its slot in sizes_ (first pass), or its
    // room reserved (second pass).
    std::size_t openSized(Value& container) {
        if constexpr (Build) {
            if (nextSize_ < sizes_.size())
                container.reserve(sizes_[nextSize_++]);
            return 0;
        } else {
            sizes_.push_back(0);
            return sizes_.size() - 1;
        }
    }

    void countOne(std::size_t slot) {
        if constexpr (!Build) {
            // Saturates: the size only sizes the room, appending goes on past it.
            if (sizes_[slot] != UINT32_MAX)
                ++sizes_[slot];
        }
    }

    void skipBlanks() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }

    bool value(Value& out, int depth) {
        if (p_ == end_)
            return false;
        switch (*p_) {
        case '{':
            return object(out, depth + 1);
        case '[':
            return array(out, depth + 1);
        case '"': {
            const char16_t* const begin = p_ + 1;
            if constexpr (Build) {
                if (begin == longest_.begin) {
                    out = Value::String(QString());
                    leftOut_ = &ValueNodes::stringText(out);
                    p_ = longest_.end + 1;
                    return true;
                }
            }
            QString s;
            if (!string(s))
                return false;
            if constexpr (Build)
                out = Value::String(std::move(s));
            else if (p_ - 1 - begin > longest_.size())
                longest_ = {begin, p_ - 1, runBegin_, runEnd_};
            return true;
        }
        case 't':
            return literal(u"true", out, Value::Bool(true));
        case 'f':
            return literal(u"false", out, Value::Bool(false));
        case 'n':
            return literal(u"null", out, Value::Null());
        default:
            return number(out);
        }
    }

    bool literal(std::u16string_view word, Value& out, Value v) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::u16string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        if constexpr (Build)
            out = std::move(v);
        return true;
    }

    static bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }

    bool digits() {
        if (p_ == end_ || !isDigit(*p_))
            return false;
        while (p_ != end_ && isDigit(*p_))
            ++p_;
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, kept as written.
    bool number(Value& out) {
        const char16_t* start = p_;
        if (*p_ == '-')
            ++p_;
        if (p_ == end_)
            return false;
        if (*p_ == '0') {
            ++p_;
        } else if (!digits()) {
            return false;
        }
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (!digits())
                return false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (!digits())
                return false;
        }
        if constexpr (Build)
            out = Value::Number(QString(reinterpret_cast<const QChar*>(start), p_ - start));
        return true;
    }

    // At the opening quote.
    bool string(QString& out) {
        ++p_;
        const char16_t* run = p_;
        p_ = plainRunEnd(p_, end_);
        if constexpr (!Build) {
            runBegin_ = run;
            runEnd_ = p_;
        }
        if (p_ == end_ || *p_ < 0x20)
            return false;
        if (*p_ == '"') {
            if constexpr (Build)
                out = QString(reinterpret_cast<const QChar*>(run), p_ - run);
            ++p_;
            return true;
        }
        if constexpr (Build)
            out.reserve((p_ - run) + 16);
        for (;;) {
            if constexpr (Build)
                out.append(reinterpret_cast<const QChar*>(run), p_ - run);
            if (p_ == end_ || *p_ < 0x20)
                return false;
            if (*p_ == '"') {
                ++p_;
                return true;
            }
            // A backslash.
            ++p_;
            char16_t unit = 0;
            if (!readEscape(p_, end_, unit))
                return false;
            if constexpr (Build)
                out.append(QChar(unit));
            run = p_;
            p_ = plainRunEnd(p_, end_);
            if constexpr (!Build) {
                if (p_ - run > runEnd_ - runBegin_) {
                    runBegin_ = run;
                    runEnd_ = p_;
                }
            }
        }
    }

    bool array(Value& out, int depth) {
        if (depth > kMaxDepth)
            return false;
        ++p_;
        Value result = Value::Array();
        skipBlanks();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            if constexpr (Build)
                out = std::move(result);
            return true;
        }
        const std::size_t slot = openSized(result);
        for (;;) {
            Value element;
            if (!value(element, depth))
                return false;
            if constexpr (Build)
                result.append(std::move(element));
            countOne(slot);
            skipBlanks();
            if (p_ == end_)
                return false;
            if (*p_ == ']') {
                ++p_;
                if constexpr (Build)
                    out = std::move(result);
                return true;
            }
            if (*p_ != ',')
                return false;
            ++p_;
            skipBlanks();
        }
    }

    bool object(Value& out, int depth) {
        if (depth > kMaxDepth)
            return false;
        ++p_;
        Value result = Value::Object();
        skipBlanks();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            if constexpr (Build)
                out = std::move(result);
            return true;
        }
        const std::size_t slot = openSized(result);
        for (;;) {
            if (p_ == end_ || *p_ != '"')
                return false;
            QString name;
            if (!string(name))
                return false;
            skipBlanks();
            if (p_ == end_ || *p_ != ':')
                return false;
            ++p_;
            skipBlanks();
            Value member;
            if (!value(member, depth))
                return false;
            if constexpr (Build)
                result.insert(std::move(name), std::move(member));
            countOne(slot);
            skipBlanks();
            if (p_ == end_)
                return false;
            if (*p_ == '}') {
                ++p_;
                if constexpr (Build)
                    out = std::move(result);
                return true;
            }
            if (*p_ != ',')
                return false;
            ++p_;
            skipBlanks();
        }
    }
};

} // namespace

std::optional<Value> Parse(QStringView text) {
    // Running out of memory on a huge message is one more way of not being JSON we can use.
    try {
        Sizes sizes;
        Span longest;
        Value checked; // stays null: the first pass builds nothing
        if (!Parser<false>(text, sizes, longest).document(checked))
            return std::nullopt;
        Span none;
        Value v;
        if (!Parser<true>(text, sizes, none).document(v))
            return std::nullopt;
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Value> ParseTaking(QString& text, const std::function<bool(const Value&)>& mayTake) {
    try {
        Sizes sizes;
        Span longest;
        Value checked;
        if (!Parser<false>(text, sizes, longest).document(checked))
            return std::nullopt;
        // Only a buffer of the text's own (neither shared nor borrowed) that the string mostly fills.
        const bool takable = longest.size() >= kTakenStringUnits && text.isDetached() &&
                             text.capacity() >= text.size() && longest.size() * 2 >= text.capacity();
        if (!takable)
            longest = Span();
        Value v;
        Parser<true> builder(text, sizes, longest);
        if (!builder.document(v))
            return std::nullopt;
        if (QString* left = builder.leftOut()) {
            QString string;
            if (!mayTake || mayTake(v)) {
                string = std::exchange(text, QString());
                keepDecodedString(string, longest);
                if (string.size() * 2 < string.capacity())
                    string.squeeze(); // mostly escapes: the room is given back
            } else {
                // A copy of the span, its escapes decoded where the copy lies.
                string = QString(reinterpret_cast<const QChar*>(longest.begin), longest.size());
                auto* const units = reinterpret_cast<char16_t*>(string.data());
                string.truncate(decodeInPlace(units, units + string.size()) - units);
            }
            *left = std::move(string);
        }
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Value> ParseUtf8(const QByteArray& utf8) {
    // fromUtf8 replaces invalid byte sequences with U+FFFD.
    QString text;
    try {
        text = QString::fromUtf8(utf8);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return Parse(text);
}

} // namespace plat::json
