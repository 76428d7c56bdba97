// The JSON reader and writer: whatever parses is written, and the text written reads back to
// the same text, also through UTF-8 as it travels to the browser.
#include "platform/json/Json.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>

using plat::json::Value;

namespace {

void CheckRoundTrip(const std::optional<Value>& parsed) {
    if (!parsed)
        return;
    const QString written = plat::json::ToJson(*parsed);
    const auto again = plat::json::Parse(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(plat::json::ToJson(*again) == written);
    const auto viaUtf8 = plat::json::ParseUtf8(written.toUtf8());
    FUZZ_CHECK(viaUtf8.has_value());
    FUZZ_CHECK(plat::json::ToJson(*viaUtf8) == written);
    const Value copy = *parsed;
    FUZZ_CHECK(plat::json::ToJson(copy) == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // As UTF-8 bytes, the way DevTools messages arrive.
    CheckRoundTrip(plat::json::ParseUtf8(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
    // As UTF-16 units, the way page payloads arrive: lone surrogates and all.
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, (size / 2) * 2);
    CheckRoundTrip(plat::json::Parse(units));
    return 0;
}
