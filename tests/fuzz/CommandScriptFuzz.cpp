// The command script parser and its integer reader: any text gives steps of the known kinds,
// a default sleep only adds sleeps, and integers are read without overflow.
#include "scripts/CommandScript.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const CommandList plain = ParseCommandScript(text, 0);
    const CommandList paced = ParseCommandScript(text, 300);
    std::size_t at = 0;
    for (const Command& step : plain) {
        FUZZ_CHECK(step.kind == ckUrl || step.kind == ckSleep || step.kind == ckInclude ||
                   step.kind == ckCallJS);
        FUZZ_CHECK(step.kind == ckSleep || step.value == 0);
        FUZZ_CHECK(at < paced.size());
        FUZZ_CHECK(paced[at].kind == step.kind && paced[at].text == step.text &&
                   paced[at].value == step.value);
        ++at;
        if (step.kind != ckSleep) {
            FUZZ_CHECK(at < paced.size());
            FUZZ_CHECK(paced[at].kind == ckSleep && paced[at].value == 300 && paced[at].text.isEmpty());
            ++at;
        }
    }
    FUZZ_CHECK(at == paced.size());

    // A plain decimal number reads as its value when it fits in 32 bits, else as the default.
    const int value = ParseScriptInteger(text, 7);
    static const QRegularExpression decimal(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (decimal.match(text).hasMatch()) {
        bool ok = false;
        const long long wide = text.toLongLong(&ok);
        const bool fits = ok && wide >= INT32_MIN && wide <= INT32_MAX;
        FUZZ_CHECK(value == (fits ? static_cast<int>(wide) : 7));
    }
    return 0;
}
