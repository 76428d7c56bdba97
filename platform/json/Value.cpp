#include "platform/json/Json.h"

#include <charconv>
#include <cmath>

namespace plat::json {

struct Value::Children {
    std::vector<Value> elements;                    // an array's
    std::vector<std::pair<QString, Value>> members; // an object's, in received order
};

namespace {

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

Value::Value() = default;

Value Value::Null() {
    return Value();
}

Value Value::Bool(bool b) {
    Value v;
    v.kind_ = Kind::Bool;
    v.bool_ = b;
    return v;
}

Value Value::Number(QString text) {
    Value v;
    v.kind_ = Kind::Number;
    v.text_ = std::move(text);
    return v;
}

Value Value::Number(double d) {
    // JSON has no text for NaN or the infinities; null keeps the written text valid.
    if (!std::isfinite(d))
        return Value();
    // to_chars gives the shortest text that reads back as the same double and ignores the locale.
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, d);
    return Number(QString::fromLatin1(buf, result.ptr - buf));
}

Value Value::Number(long long n) {
    return Number(QString::number(n));
}

Value Value::String(QString s) {
    Value v;
    v.kind_ = Kind::String;
    v.text_ = std::move(s);
    return v;
}

Value Value::Array() {
    Value v;
    v.kind_ = Kind::Array;
    v.children_ = std::make_unique<Children>();
    return v;
}

Value Value::Object() {
    Value v;
    v.kind_ = Kind::Object;
    v.children_ = std::make_unique<Children>();
    return v;
}

Kind Value::kind() const {
    return kind_;
}

QString Value::text() const {
    switch (kind_) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Bool:
        return bool_ ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Number:
    case Kind::String:
        return text_;
    case Kind::Array:
    case Kind::Object:
        break;
    }
    return QString();
}

bool Value::boolValue() const {
    return kind_ == Kind::Bool && bool_;
}

const QString& Value::stringValue() const {
    return kind_ == Kind::String ? text_ : emptyText();
}

std::size_t Value::size() const {
    if (kind_ == Kind::Array)
        return children_->elements.size();
    if (kind_ == Kind::Object)
        return children_->members.size();
    return 0;
}

const Value& Value::at(std::size_t i) const {
    if (kind_ != Kind::Array || i >= children_->elements.size())
        return nullValue();
    return children_->elements[i];
}

void Value::append(Value v) {
    if (kind_ == Kind::Array)
        children_->elements.push_back(std::move(v));
}

const Value* Value::find(QStringView name) const {
    if (kind_ != Kind::Object)
        return nullptr;
    for (const auto& member : children_->members) {
        if (member.first == name)
            return &member.second;
    }
    return nullptr;
}

const std::vector<std::pair<QString, Value>>& Value::members() const {
    return kind_ == Kind::Object ? children_->members : noMembers();
}

void Value::insert(QString name, Value v) {
    if (kind_ == Kind::Object)
        children_->members.emplace_back(std::move(name), std::move(v));
}

Value::Value(const Value& other)
    : kind_(other.kind_), bool_(other.bool_), text_(other.text_),
      children_(other.children_ ? std::make_unique<Children>(*other.children_) : nullptr) {}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value::Value(Value&& other) noexcept
    : kind_(other.kind_), bool_(other.bool_), text_(std::move(other.text_)),
      children_(std::move(other.children_)) {
    other.kind_ = Kind::Null;
    other.bool_ = false;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        kind_ = other.kind_;
        bool_ = other.bool_;
        text_ = std::move(other.text_);
        children_ = std::move(other.children_);
        other.kind_ = Kind::Null;
        other.bool_ = false;
    }
    return *this;
}

Value::~Value() = default;

} // namespace plat::json
