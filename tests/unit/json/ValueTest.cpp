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
