// The token list and the expansion of "<#name>" tags. The input is the token lines, a 0x01 byte,
// and the text to expand.
#include "core/Tokens.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QList<QByteArray> fields = SplitFields(data, size, 2);
    QStringList tokens;
    for (const QString& line : QString::fromUtf8(fields[0]).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        const qsizetype before = tokens.size();
        StoreToken(tokens, name, value);
        if (!name.contains(QLatin1String("tok_")))
            FUZZ_CHECK(tokens.size() == before);
        else if (!value.isEmpty())
            FUZZ_CHECK(TokenValue(tokens, name) == value);
    }
    const QString text = QString::fromUtf8(fields[1]);
    const QString expanded = ExpandTags(text, [&](const QString& name) { return TokenValue(tokens, name); });
    if (!text.contains(QLatin1Char('<')))
        FUZZ_CHECK(expanded == text);
    return 0;
}
