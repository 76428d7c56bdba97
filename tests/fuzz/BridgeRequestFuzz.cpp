// A page's call through the binding: any payload gives a request or ok false, and what the
// request holds agrees with the payload.
#include "bridge/BridgeRequest.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString payload = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const BridgeRequest request = ParseBridgeRequest(payload);
    const auto root = plat::json::Parse(payload);
    FUZZ_CHECK(request.ok == (root && root->isObject()));
    if (!request.ok)
        return 0;
    FUZZ_CHECK(plat::json::Parse(request.paramsJson()).has_value());
    if (const plat::json::Value* id = root->find(u"id"))
        FUZZ_CHECK(request.id == id->text());
    if (!request.params)
        return 0;
    for (const auto& [name, member] : request.params->members()) {
        QString text;
        FUZZ_CHECK(GetBridgeParam(request.params, name, text));
        FUZZ_CHECK(text == request.params->find(name)->text()); // the first of duplicates
    }
    return 0;
}
