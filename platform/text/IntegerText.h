#pragma once
// The whole-number conversion of command texts.
#include <QString>

namespace plat {

// Leading blanks, an optional sign, then decimal digits (-2147483648 to 2147483647) or a
// hexadecimal number of at most 32 bits after "$", "x", "X", "0x" or "0X" (the top bit set
// gives a negative number). Anything else, a trailing blank included, throws plat::Exception
// "'text' is not a valid integer value".
int StrToInt(const QString& text);

// The value of one hexadecimal digit (0-9, a-f, A-F); -1 for any other unit.
int HexDigit(char16_t unit);

} // namespace plat
