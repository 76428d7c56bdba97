#include "platform/json/Json.h"

#include <gtest/gtest.h>

using namespace plat::json;

TEST(JsonValue, CopyDoesNotShareContainers) {
    Value original = Value::Array();
    original.append(Value::Number(1LL));
    Value copy = original;
    copy.append(Value::Number(2LL));
    EXPECT_EQ(ToJson(original), QStringLiteral("[1]"));
    EXPECT_EQ(ToJson(copy), QStringLiteral("[1,2]"));

    // Copy assignment, on objects parsed from text.
    Value parsed = *Parse(u"{\"a\":[1]}");
    Value assigned = Value::Object();
    assigned = parsed;
    assigned.insert(QStringLiteral("b"), Value::Null());
    parsed.insert(QStringLiteral("c"), Value::Bool(true));
    EXPECT_EQ(ToJson(parsed), QStringLiteral("{\"a\":[1],\"c\":true}"));
    EXPECT_EQ(ToJson(assigned), QStringLiteral("{\"a\":[1],\"b\":null}"));

    // A value appended keeps what it had then, whatever happens to its source later.
    Value inner = Value::Array();
    Value outer = Value::Array();
    outer.append(inner);
    inner.append(Value::Number(3LL));
    EXPECT_EQ(ToJson(outer), QStringLiteral("[[]]"));

    // Assigning a value's own element to it.
    Value self = *Parse(u"[[5,6],7]");
    self = self.at(0);
    EXPECT_EQ(ToJson(self), QStringLiteral("[5,6]"));
    self = self;
    EXPECT_EQ(ToJson(self), QStringLiteral("[5,6]"));
}

TEST(JsonValue, MovedValuesKeepMemberAddresses) {
    // Callers hold pointers from find() into a parsed document; moving the document keeps them.
    auto parsed = Parse(u"{\"a\":{\"b\":1}}");
    ASSERT_TRUE(parsed.has_value());
    const Value* a = parsed->find(u"a");
    Value moved = std::move(*parsed);
    EXPECT_EQ(moved.find(u"a"), a);
    EXPECT_EQ(a->find(u"b")->text(), QStringLiteral("1"));
}

TEST(JsonValue, NumbersKeepTheirTextAtEveryLength) {
    // Short number texts are held differently from long ones; none may change.
    const char* const texts[] = {"", "0", "-1", "1234567", "12345678", "-1.5e+10", "1.0000000000000001"};
    for (const char* t : texts) {
        const Value v = Value::Number(QString::fromLatin1(t));
        EXPECT_TRUE(v.isNumber()) << t;
        EXPECT_EQ(v.text(), QString::fromLatin1(t));
        const Value copy = v;
        EXPECT_EQ(copy.text(), QString::fromLatin1(t));
        EXPECT_TRUE(copy.stringValue().isEmpty());
    }
    // Text that is not ASCII is kept too.
    const QString wide = QString::fromUtf16(u"\u3042");
    EXPECT_EQ(Value::Number(wide).text(), wide);
}

TEST(JsonValue, EmptyContainersGrow) {
    // Parsed empty containers take elements and members like built ones.
    Value doc = *Parse(u"[[],{},[1]]");
    Value array = doc.at(0);
    array.append(Value::Bool(true));
    Value object = doc.at(1);
    object.insert(QStringLiteral("k"), Value::String(QStringLiteral("v")));
    Value reserved = Value::Array();
    reserved.reserve(3);
    EXPECT_EQ(reserved.size(), 0u);
    EXPECT_TRUE(reserved.isArray());
    reserved.append(Value::Null());
    Value scalar = Value::Bool(false);
    scalar.reserve(4);
    scalar.append(Value::Null());
    EXPECT_EQ(ToJson(array), QStringLiteral("[true]"));
    EXPECT_EQ(ToJson(object), QStringLiteral("{\"k\":\"v\"}"));
    EXPECT_EQ(ToJson(reserved), QStringLiteral("[null]"));
    EXPECT_EQ(ToJson(scalar), QStringLiteral("false"));
    EXPECT_EQ(ToJson(doc), QStringLiteral("[[],{},[1]]"));
    EXPECT_EQ(object.find(u"k")->stringValue(), QStringLiteral("v"));
}
