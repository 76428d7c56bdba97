/*
 * Reads the text in one pass with a single index: blanks, sign, base prefix, then digits. The
 * digits gather in an unsigned 64-bit value, and the final range check comes last because it
 * depends on base and sign.
 */
#include "platform/text/IntegerText.h"

#include "platform/text/Exception.h"

#include <cstdint>

namespace plat {

int HexDigit(char16_t u) {
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

int StrToInt(const QString& text) {
    const auto invalid = [&text] {
        return plat::Exception(QLatin1Char('\'') + text + QStringLiteral("' is not a valid integer value"));
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && (text.at(i) == QLatin1Char('$') || text.at(i) == QLatin1Char('x') ||
                  text.at(i) == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
               (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Empty text, a lone sign or a bare prefix such as "0x" ends here.
    if (i >= n)
        throw invalid();
    std::uint64_t value = 0;
    for (; i < n; ++i) {
        const int digit = HexDigit(text.at(i).unicode());
        // HexDigit accepts a-f whatever the base, so decimal text such as "1a" is refused by the
        // second test.
        if (digit < 0 || digit >= base)
            throw invalid();
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so the next multiplication cannot wrap, however long the text.
        if (value > 0xFFFFFFFFull)
            throw invalid();
    }
    if (base == 16) {
        // All 32 bits are the number's; a sign negates the two's-complement value.
        const auto bits = static_cast<std::uint32_t>(value);
        // Unsigned subtraction wraps: "-$FFFFFFFF" gives 1.
        const std::uint32_t result = negative ? 0u - bits : bits;
        return static_cast<int>(static_cast<std::int32_t>(result));
    }
    if (negative) {
        if (value > 2147483648ull)
            throw invalid();
        // Negated in 64 bits because int cannot hold 2147483648.
        return static_cast<int>(-static_cast<std::int64_t>(value));
    }
    if (value > 2147483647ull)
        throw invalid();
    return static_cast<int>(value);
}

} // namespace plat
