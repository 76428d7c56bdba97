#pragma once
// The reader's way into a string value's own text: the long string a parse leaves for last is
// filled in once the rest of the value is built.
#include "platform/json/Json.h"

namespace plat::json {

struct ValueNodes {
    // The text of a string value (Value::String); v must be one.
    static QString& stringText(Value& v);
};

} // namespace plat::json
