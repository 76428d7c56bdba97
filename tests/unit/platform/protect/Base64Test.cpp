/*
 * Checks plat::Base64Encode and plat::Base64DecodeStrict with fixed tables, round trips and random
 * text. The decoder skips blanks, tabs and line breaks but refuses wrong lengths, misplaced
 * padding and foreign characters. For the random texts DecodeOneByOne serves as a plain second
 * decoder, and both must agree on the bytes as well as on refusal.
 */
#include "platform/protect/Protect.h"

#include <gtest/gtest.h>
#include <iterator>
#include <random>

namespace {

// An expected nullopt means the text must be refused; an empty QByteArray means it is valid and
// decodes to nothing, as the empty text does.
struct DecodeCase {
    const char* text;
    std::optional<QByteArray> expected;
};

class Base64Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decode, DecodesOrRefuses) {
    const DecodeCase& c = GetParam();
    const std::optional<QByteArray> got = plat::Base64DecodeStrict(QString::fromUtf8(c.text));
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (got) {
        EXPECT_EQ(*got, *c.expected) << c.text;
    }
}

// In "+/+/" the values are 62, 63, 62, 63, or 111110 111111 111110 111111 in bits, which regroup
// to the bytes fb ff bf. It covers the last two signs of the alphabet and bytes above 0x7f.
INSTANTIATE_TEST_SUITE_P(
    Table, Base64Decode,
    testing::Values(DecodeCase{"", QByteArray()}, DecodeCase{"Zg==", QByteArray("f")},
                    DecodeCase{"Zm8=", QByteArray("fo")}, DecodeCase{"Zm9v", QByteArray("foo")},
                    DecodeCase{"Zm9vYmFy", QByteArray("foobar")},
                    DecodeCase{"+/+/", QByteArray("\xfb\xff\xbf", 3)},
                    DecodeCase{"AAAA", QByteArray(3, '\0')},
                    // Blanks and line breaks anywhere are skipped.
                    DecodeCase{" Zm9v\r\nYm\tE=\n", QByteArray("fooba")},
                    DecodeCase{"Zg= =", QByteArray("f")},
                    // Wrong lengths.
                    DecodeCase{"Zm9", std::nullopt}, DecodeCase{"Zm9vY", std::nullopt},
                    DecodeCase{"Zg=", std::nullopt}, DecodeCase{"Zg", std::nullopt},
                    // Padding out of place or too much of it.
                    DecodeCase{"Z===", std::nullopt}, DecodeCase{"====", std::nullopt},
                    DecodeCase{"Zg==Zm9v", std::nullopt}, DecodeCase{"Z=g=", std::nullopt},
                    DecodeCase{"=Zm9", std::nullopt}, DecodeCase{"Zm9v=", std::nullopt},
                    DecodeCase{"Zm9v====", std::nullopt}, DecodeCase{"Zm9vZg=", std::nullopt},
                    // Characters outside the standard alphabet.
                    DecodeCase{"Zm9v!A==", std::nullopt}, DecodeCase{"Zm-v", std::nullopt},
                    DecodeCase{"Zm_v", std::nullopt}, DecodeCase{"Zm9v\x01", std::nullopt},
                    DecodeCase{"Zm9\xc3\xa9", std::nullopt}, DecodeCase{"Zm9v\v", std::nullopt}));

TEST(Base64, EncodesStandardAlphabetWithPadding) {
    EXPECT_EQ(plat::Base64Encode(QByteArray()), QString());
    EXPECT_EQ(plat::Base64Encode("f"), QStringLiteral("Zg=="));
    EXPECT_EQ(plat::Base64Encode("fo"), QStringLiteral("Zm8="));
    EXPECT_EQ(plat::Base64Encode("foobar"), QStringLiteral("Zm9vYmFy"));
    EXPECT_EQ(plat::Base64Encode(QByteArray("\xfb\xff\xbf", 3)), QStringLiteral("+/+/"));
}

TEST(Base64, EveryByteRoundTripsOnOneLine) {
    QByteArray bytes;
    for (int round = 0; round < 300; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(static_cast<char>(b + round));
    // 300 rounds of 256 bytes make 76800, a multiple of 3, so the three cuts leave 0, 2 and 1
    // bytes over and bring out endings with no, one and two padding signs.
    for (qsizetype cut : {bytes.size(), bytes.size() - 1, bytes.size() - 2}) {
        const QByteArray part = bytes.left(cut);
        const QString text = plat::Base64Encode(part);
        EXPECT_FALSE(text.contains(QLatin1Char('\n')));
        EXPECT_FALSE(text.contains(QLatin1Char('\r')));
        EXPECT_EQ(plat::Base64DecodeStrict(text), part);
    }
}

// The rules one character at a time: blanks skipped, "=" only in the last one or two places.
std::optional<QByteArray> DecodeOneByOne(const QString& text) {
    // Collects six bits per character in group and puts out three bytes after each fourth one.
    // Padding is only counted on the way; whether it fits is settled after the loop.
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QByteArray out;
    unsigned group = 0;
    int inGroup = 0;
    int padding = 0;
    for (const QChar ch : text) {
        if (ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n')
            continue;
        if (ch == u'=') {
            if (++padding > 2)
                return std::nullopt;
            continue;
        }
        const qsizetype v = alphabet.indexOf(ch);
        // Once a padding sign was seen, a further alphabet character is refused, so padding can
        // only stand at the end.
        if (v < 0 || padding > 0)
            return std::nullopt;
        group = (group << 6) | unsigned(v);
        if (++inGroup == 4) {
            out += char(group >> 16);
            out += char(group >> 8);
            out += char(group);
            group = 0;
            inGroup = 0;
        }
    }
    // With padding the open group must come to exactly four places, 2 + 2 or 3 + 1. "Z===" already
    // fails at its third sign, and "Zm9v=" fails here with 0 + 1. Without padding no group may be
    // left open.
    if (padding > 0 ? inGroup + padding != 4 : inGroup != 0)
        return std::nullopt;
    // Two characters carry 12 bits, of which the low 4 are dropped: "Zg" gives 25 * 64 + 32 =
    // 1632, and 1632 >> 4 is 102, the letter f.
    if (inGroup == 2)
        out += char(group >> 4);
    else if (inGroup == 3) {
        // Three characters carry 18 bits: two bytes and 2 bits to drop. The casts to char keep the
        // low eight bits of each shift.
        out += char(group >> 10);
        out += char(group >> 2);
    }
    return out;
}

// Whole groups are decoded four characters at a time: a blank, a padding sign or a foreign
// character anywhere, at any offset, gives what the rules give one character at a time.
TEST(Base64, MixedTextDecodesAsTheRulesOneCharacterAtATime) {
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 random(7);
    const QString pieces[] = {QStringLiteral("Zm9v"), QStringLiteral("YQ"),   QStringLiteral("b"),
                              QStringLiteral(" "),    QStringLiteral("\r\n"), QStringLiteral("="),
                              QStringLiteral("=="),   QStringLiteral("!"),    QString(QChar(0xe9)),
                              QStringLiteral("+/9A"), QStringLiteral("\t")};
    int decoded = 0;
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int count = int(random() % 12);
        for (int i = 0; i < count; ++i) {
            // Mostly alphabet, so that many texts are valid ones.
            const std::size_t alphabetOnly[] = {0, 1, 2, 9};
            text += pieces[random() % 4 == 0 ? random() % std::size(pieces) : alphabetOnly[random() % 4]];
        }
        const auto expected = DecodeOneByOne(text);
        EXPECT_EQ(plat::Base64DecodeStrict(text), expected) << text.toStdString();
        decoded += expected.has_value();
    }
    // Guards the test itself: if nearly all texts were refused, the comparison would say little
    // about decoded bytes.
    EXPECT_GT(decoded, 1000);
}

} // namespace
