/*
 * Packs a JSON value into one machine word whose low three bits tell how to read the rest: either
 * the value itself or the address of a heap node that the value owns. The factories build that
 * word, the accessors mask the tag off again, and copy, move and destructor keep one owner for a
 * node. Empty containers are immediates and get their node at the first append, insert or non-zero
 * reserve. A reader asked for something the kind does not have gives an empty, false or null
 * answer instead of failing.
 */
#include "platform/json/Json.h"
#include "platform/json/ValueNodes.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace plat::json {

namespace {

// The low bits of a value's word.
enum Tag : std::uintptr_t {
    kImmediate = 0,   // null, a boolean, an empty array or object: kind and boolean in the bits above
    kSmallNumber = 1, // length in bits 3-5, the ASCII characters from bit 8 up
    kString = 2,      // QString*
    kLongNumber = 3,  // QString*
    kArray = 4,       // std::vector<Value>*
    kObject = 5,      // std::vector<std::pair<QString, Value>>*
};
constexpr std::uintptr_t kTagMask = 7;
constexpr int kKindShift = 3;
// The kind takes bits 3 to 5, so bit 6 is the first one free for the boolean.
constexpr std::uintptr_t kBoolBit = std::uintptr_t(1) << 6;
constexpr int kSmallLengthShift = 3;
constexpr int kSmallTextShift = 8;
// One byte goes to the tag and the length, the rest to characters: seven with 64-bit words, which
// is also the most that the three length bits can count.
constexpr qsizetype kSmallNumberMax = sizeof(std::uintptr_t) - 1;
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ > kTagMask, "heap nodes leave the tag bits free");
static_assert(sizeof(Value) == sizeof(std::uintptr_t));

std::uintptr_t immediate(Kind kind) {
    return static_cast<std::uintptr_t>(kind) << kKindShift;
}

template <class Node> std::uintptr_t pointer(Node* node, Tag tag) {
    return reinterpret_cast<std::uintptr_t>(node) | tag;
}

template <class Node> Node* node(std::uintptr_t bits) {
    return reinterpret_cast<Node*>(bits & ~kTagMask);
}

// One shared null lets at() return a reference even when there is no element.
const Value& nullValue() {
    static const Value null;
    return null;
}

const QString& emptyText() {
    static const QString empty;
    return empty;
}

const std::vector<std::pair<QString, Value>>& noMembers() {
    static const std::vector<std::pair<QString, Value>> none;
    return none;
}

} // namespace

std::uintptr_t Value::tag() const {
    return bits_ & kTagMask;
}

Value::Elements* Value::elements() const {
    return tag() == kArray ? node<Elements>(bits_) : nullptr;
}

Value::Members* Value::membersNode() const {
    return tag() == kObject ? node<Members>(bits_) : nullptr;
}

const QString* Value::textNode() const {
    return tag() == kString || tag() == kLongNumber ? node<QString>(bits_) : nullptr;
}

// Takes a word and not the object, so move assignment can free its old node before the new word is
// stored. Deleting a container destroys the values in it, which release their own nodes in turn;
// immediates and small numbers own nothing.
void Value::release(std::uintptr_t bits) {
    switch (bits & kTagMask) {
    case kString:
    case kLongNumber:
        delete node<QString>(bits);
        break;
    case kArray:
        delete node<Elements>(bits);
        break;
    case kObject:
        delete node<Members>(bits);
        break;
    default:
        break;
    }
}

Value::Value() = default;

Value Value::Null() {
    return Value();
}

Value Value::Bool(bool b) {
    return Value(immediate(Kind::Bool) | (b ? kBoolBit : 0));
}

// The text is kept as given, with no check that it is a number. With 64-bit words "42" becomes
// 0x323411: tag 1 plus length 2 shifted to 0x10, then '4' (0x34) from bit 8 and '2' (0x32) from
// bit 16.
Value Value::Number(QString text) {
    if (text.size() <= kSmallNumberMax) {
        std::uintptr_t bits = kSmallNumber | (static_cast<std::uintptr_t>(text.size()) << kSmallLengthShift);
        bool ascii = true;
        for (qsizetype i = 0; i < text.size() && ascii; ++i) {
            const char16_t c = text[i].unicode();
            // A wider unit would spill into the next character's byte; the half-built word is then
            // dropped and the text goes to a heap node.
            ascii = c < 0x80;
            bits |= static_cast<std::uintptr_t>(c) << (kSmallTextShift + 8 * i);
        }
        if (ascii)
            return Value(bits);
    }
    return Value(pointer(new QString(std::move(text)), kLongNumber));
}

Value Value::Number(double d) {
    // JSON has no text for NaN or the infinities; null keeps the written text valid.
    if (!std::isfinite(d))
        return Value();
    // to_chars gives the shortest text that reads back as the same double and ignores the locale.
    char buf[64];
    // The shortest form of a double takes at most 24 characters, so the buffer suffices. An
    // exponent such as 1e+21 is valid JSON as it stands.
    const auto result = std::to_chars(buf, buf + sizeof buf, d);
    return Number(QString::fromLatin1(buf, result.ptr - buf));
}

Value Value::Number(long long n) {
    return Number(QString::number(n));
}

Value Value::String(QString s) {
    return Value(pointer(new QString(std::move(s)), kString));
}

Value Value::Array() {
    return Value(immediate(Kind::Array));
}

Value Value::Object() {
    return Value(immediate(Kind::Object));
}

Kind Value::kind() const {
    switch (tag()) {
    case kSmallNumber:
    case kLongNumber:
        return Kind::Number;
    case kString:
        return Kind::String;
    case kArray:
        return Kind::Array;
    case kObject:
        return Kind::Object;
    default:
        // The mask cuts off the boolean bit, so true and false both give Kind::Bool.
        return static_cast<Kind>((bits_ >> kKindShift) & 7);
    }
}

QString Value::text() const {
    if (const QString* t = textNode())
        return *t;
    if (tag() == kSmallNumber) {
        // No terminator is stored, hence the explicit length in the conversion below.
        char buf[kSmallNumberMax];
        const int length = static_cast<int>((bits_ >> kSmallLengthShift) & 7);
        for (int i = 0; i < length; ++i)
            buf[i] = static_cast<char>((bits_ >> (kSmallTextShift + 8 * i)) & 0xFF);
        return QString::fromLatin1(buf, length);
    }
    switch (kind()) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Bool:
        return boolValue() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

bool Value::boolValue() const {
    // The whole word is compared, so the number 1 and the string "true" both give false.
    return bits_ == (immediate(Kind::Bool) | kBoolBit);
}

const QString& Value::stringValue() const {
    return tag() == kString ? *node<QString>(bits_) : emptyText();
}

std::size_t Value::size() const {
    if (const Elements* e = elements())
        return e->size();
    if (const Members* m = membersNode())
        return m->size();
    return 0;
}

const Value& Value::at(std::size_t i) const {
    const Elements* e = elements();
    if (!e || i >= e->size())
        return nullValue();
    return (*e)[i];
}

// Gives an empty container its node even though it holds nothing yet; the kind stays the same.
// Other kinds are left alone.
void Value::reserve(std::size_t n) {
    if (n == 0)
        return;
    if (bits_ == immediate(Kind::Array))
        bits_ = pointer(new Elements(), kArray);
    else if (bits_ == immediate(Kind::Object))
        bits_ = pointer(new Members(), kObject);
    if (Elements* e = elements())
        e->reserve(n);
    else if (Members* m = membersNode())
        m->reserve(n);
}

// On anything but an array, v is silently dropped.
void Value::append(Value v) {
    if (bits_ == immediate(Kind::Array))
        bits_ = pointer(new Elements(), kArray);
    if (Elements* e = elements())
        e->push_back(std::move(v));
}

const Value* Value::find(QStringView name) const {
    const Members* m = membersNode();
    if (!m)
        return nullptr;
    // A linear search in insertion order: with duplicate names the first member is found.
    for (const auto& member : *m) {
        if (member.first == name)
            return &member.second;
    }
    return nullptr;
}

Value* Value::find(QStringView name) {
    // Without as_const this overload would call itself for ever. The cast is allowed because *this
    // is not const.
    return const_cast<Value*>(std::as_const(*this).find(name));
}

QString Value::takeText() {
    // The value stays a string, now an empty one; other kinds give a copy of their text and keep
    // it.
    if (tag() == kString)
        return std::exchange(*node<QString>(bits_), QString());
    return text();
}

const std::vector<std::pair<QString, Value>>& Value::members() const {
    const Members* m = membersNode();
    return m ? *m : noMembers();
}

// Adds at the end without looking for the name, so duplicates are kept and order is preserved.
void Value::insert(QString name, Value v) {
    if (bits_ == immediate(Kind::Object))
        bits_ = pointer(new Members(), kObject);
    if (Members* m = membersNode())
        m->emplace_back(std::move(name), std::move(v));
}

// Copies deeply. If an allocation throws, the destructor does not run for the unfinished object,
// so the word borrowed from other is not released twice.
Value::Value(const Value& other) : bits_(other.bits_) {
    switch (other.tag()) {
    case kString:
    case kLongNumber:
        bits_ = pointer(new QString(*other.textNode()), static_cast<Tag>(other.tag()));
        break;
    case kArray:
        bits_ = pointer(new Elements(*other.elements()), kArray);
        break;
    case kObject:
        bits_ = pointer(new Members(*other.membersNode()), kObject);
        break;
    default:
        break;
    }
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        // The copy is finished before the old node goes, so a failed allocation leaves this value
        // unchanged, and other may lie inside this value.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value::Value(Value&& other) noexcept : bits_(other.bits_) {
    other.bits_ = 0;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // Take the other's word first: it may live inside the node released here.
        const std::uintptr_t taken = other.bits_;
        other.bits_ = 0;
        release(bits_);
        bits_ = taken;
    }
    return *this;
}

Value::~Value() {
    release(bits_);
}

// The tag is not checked. The text has its own heap node, so the reference holds while the value
// is moved into containers or their storage grows; it ends when the node is released.
QString& ValueNodes::stringText(Value& v) {
    return *node<QString>(v.bits_);
}

} // namespace plat::json
