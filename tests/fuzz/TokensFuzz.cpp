// The token list and the expansion of "<#name>" tags. The input is the token lines, a 0x01 byte,
// and the text to expand. The index of the list gives every tag's value as the search through
// the list does, and so for the input's lines taken as a list as they are.
#include "core/Tokens.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>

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
    const TokenIndex index(tokens);
    const QString expanded = ExpandTags(text, [&](const QString& name) {
        FUZZ_CHECK(index.Find(name) == FindTokenLine(tokens, name));
        return TokenValue(tokens, name);
    });
    if (!text.contains(QLatin1Char('<')))
        FUZZ_CHECK(expanded == text);
    const QStringList lines = QString::fromUtf8(fields[0]).split(QLatin1Char('\n'));
    const TokenIndex linesIndex(lines);
    for (const QString& line : lines) {
        const QString name = line.left(std::max<qsizetype>(0, line.indexOf(QLatin1Char('='))));
        FUZZ_CHECK(linesIndex.Find(name) == FindTokenLine(lines, name));
        FUZZ_CHECK(linesIndex.Find(line) == FindTokenLine(lines, line));
    }
    return 0;
}
