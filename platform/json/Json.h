#pragma once
// JSON reader and writer. Numbers keep the text they were received with, the first of
// duplicate members wins on lookup, parsing never throws, and the compact writer
// escapes "/" as "\/". Parsing is linear in the input, also for multi-megabyte texts.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace plat::json {

enum class Kind { Null, Bool, Number, String, Array, Object };

class Value {
  public:
    Value(); // null
    static Value Null();
    static Value Bool(bool b);
    static Value Number(QString text); // the number's text as received or written
    static Value Number(double d);     // shortest round-trip text; NaN and infinities give null
    static Value Number(long long n);
    static Value String(QString s);
    static Value Array();
    static Value Object();

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    // The value's text: a string's characters, a number's text, "true" or "false",
    // "null", and empty text for an object or an array.
    QString text() const;
    bool boolValue() const;             // false unless a true boolean
    const QString& stringValue() const; // empty unless a string

    // Arrays.
    std::size_t size() const;             // elements of an array, members of an object, else 0
    const Value& at(std::size_t i) const; // a null value when out of range
    void append(Value v);                 // does nothing unless an array

    // Objects.
    const Value* find(QStringView name) const; // the first member of that name, or nullptr
    const std::vector<std::pair<QString, Value>>& members() const; // empty unless an object
    void insert(QString name, Value v); // appends a member; does nothing unless an object
    Value* find(QStringView name);      // the same, for a caller that takes a member's text

    // The value's text as text() gives it; a string's own text is moved out, leaving the empty
    // string, so a text of megabytes changes hands without a copy.
    QString takeText();

    Value(const Value&);
    Value& operator=(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(Value&&) noexcept;
    ~Value();

    // Room for n elements or members, taken before they are appended; does nothing unless an
    // array or an object. The reader sizes each container exactly this way.
    void reserve(std::size_t n);

  private:
    // A value is one machine word. Its low three bits say what the rest holds: null, a boolean,
    // an empty array or object; a number's text of up to seven ASCII characters; or a pointer to
    // the heap node of a string, a longer number, an array or an object. So a null, a boolean,
    // an empty container or a short number costs no allocation. Containers own their children;
    // copying a value copies them, so no two values ever share a container.
    using Elements = std::vector<Value>;
    using Members = std::vector<std::pair<QString, Value>>;
    explicit Value(std::uintptr_t bits) : bits_(bits) {}
    std::uintptr_t tag() const;
    Elements* elements() const;      // nullptr unless an array with its node
    Members* membersNode() const;    // nullptr unless an object with its node
    const QString* textNode() const; // nullptr unless a string or a long number
    static void release(std::uintptr_t bits);
    friend struct ValueNodes;

    std::uintptr_t bits_ = 0; // null
};

// Arrays and objects nested deeper than this make Parse fail, so a hostile message cannot
// exhaust the stack.
inline constexpr int kMaxDepth = 512;

// nullopt when the text is not one complete JSON value (trailing blanks allowed).
std::optional<Value> Parse(QStringView text);
std::optional<Value> ParseUtf8(const QByteArray& utf8);

// Strings of at least this many units are long enough to be worth building in the text's own
// buffer (ParseTaking).
inline constexpr qsizetype kTakenStringUnits = qsizetype(1) << 16;

// The same value as Parse(text). When the value's longest string (not a member name) is long
// (kTakenStringUnits or more), fills at least half of text's room and mayTake agrees, that
// string is made of text's own buffer instead of a copy and text is left empty; otherwise text
// stays as it was. mayTake is asked once the rest of the value is built, with that string still
// empty: for a caller that needs the text afterwards unless the rest of the value says otherwise.
// Without mayTake the string is always taken.
std::optional<Value> ParseTaking(QString& text, const std::function<bool(const Value&)>& mayTake = {});

// Compact JSON text; strings escaped with \" \\ \/ \b \f \n \r \t, \u00XX for other
// control characters and \uXXXX for a surrogate that is not half of a pair; numbers written
// with their text.
QString ToJson(const Value& v);
// The same, with every character above 127 written as \u and four upper-case hexadecimal
// digits (a surrogate pair as two), so the text is pure ASCII.
QString ToJsonAscii(const Value& v);

// The text as a JSON string literal, with the writer's escapes; "/" is escaped only when
// escapeSlash is true.
QString QuoteString(const QString& text, bool escapeSlash = true);
// The same escapes appended to out, without the quotes: a text written in several calls is
// escaped as the joined text is when no surrogate pair is split between two of them.
void AppendEscaped(QString& out, QStringView text, bool escapeSlash = true);

// What a JSON string literal may spell more than one way, for texts whose peer expects one
// spelling. The defaults are the writer's.
struct QuoteForm {
    bool escapeSlash = true;          // "/" as "\/"
    bool shortControlEscapes = true;  // backspace and form feed as \b and \f; else \u0008 and \u000C
    bool escapeLoneSurrogates = true; // a surrogate that is not half of a pair as \uXXXX; else as it is
};
QString QuoteString(const QString& text, const QuoteForm& form);

} // namespace plat::json
