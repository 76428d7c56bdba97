// The JSON reader and writer: whatever parses is written, and the text written reads back to
// the same text, also through UTF-8 as it travels to the browser; a parse that takes the text's
// buffer gives the value the plain parse gives.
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
    // A string long enough to be built in the text's own buffer, of the input's units repeated:
    // the same value as the plain parse.
    if (!units.isEmpty()) {
        const QString text = QStringLiteral("[\"") +
                             units.repeated(plat::json::kTakenStringUnits / units.size() + 1) +
                             QStringLiteral("\",1]");
        const auto plain = plat::json::Parse(text);
        QString own(text.constData(), text.size());
        const auto taken = plat::json::ParseTaking(own);
        FUZZ_CHECK(plain.has_value() == taken.has_value());
        // Given up or left as it was; only a value that parsed takes it.
        FUZZ_CHECK(own == text || (own.isEmpty() && taken));
        if (plain)
            FUZZ_CHECK(plat::json::ToJson(*plain) == plat::json::ToJson(*taken));
    }
    return 0;
}
