#include "platform/json/Json.h"

#include <climits>
#include <cstdint>
#include <exception>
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

// Recursive descent over UTF-16 units. Every step moves forward, so the work is linear in the
// input; containers count their depth so nesting cannot exhaust the stack. With Build false the
// parser only checks the text and records the sizes; with Build true it builds the value.
template <bool Build> class Parser {
  public:
    Parser(QStringView text, Sizes& sizes)
        : p_(text.utf16()), end_(text.utf16() + text.size()), sizes_(sizes) {}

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
            QString s;
            if (!string(s))
                return false;
            if constexpr (Build)
                out = Value::String(std::move(s));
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

    static int hexDigit(char16_t c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // At the opening quote. Each \uXXXX escape is one UTF-16 unit, so a surrogate pair written
    // as two escapes becomes that pair and a lone surrogate stays the unit it names.
    bool string(QString& out) {
        ++p_;
        const char16_t* run = p_;
        p_ = plainRunEnd(p_, end_);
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
            if (p_ == end_)
                return false;
            char16_t unit;
            switch (*p_) {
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
                if (end_ - p_ < 5)
                    return false;
                int code = 0;
                for (int i = 1; i <= 4; ++i) {
                    const int d = hexDigit(p_[i]);
                    if (d < 0)
                        return false;
                    code = code * 16 + d;
                }
                p_ += 4;
                unit = static_cast<char16_t>(code);
                break;
            }
            default:
                return false;
            }
            if constexpr (Build)
                out.append(QChar(unit));
            ++p_;
            run = p_;
            p_ = plainRunEnd(p_, end_);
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
        Value checked; // stays null: the first pass builds nothing
        if (!Parser<false>(text, sizes).document(checked))
            return std::nullopt;
        Value v;
        if (!Parser<true>(text, sizes).document(v))
            return std::nullopt;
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
