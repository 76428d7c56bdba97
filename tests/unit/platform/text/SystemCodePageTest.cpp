/*
 * Checks conversion between QString and the system code page, first where that is UTF-8 and then
 * under an EUC-JP locale. The same Japanese text must give different bytes in each, so a
 * conversion fixed to UTF-8 fails the second test. The emoji exists in UTF-8 but not in EUC-JP and
 * shows how unrepresentable text is reported and dropped.
 */
#include "platform/text/Text.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

namespace {

const QString kJapanese = QString::fromUtf8("日本");
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80");

TEST(SystemCodePage, IsUtf8InAUtf8OrCLocale) {
    EXPECT_EQ(plat::EncodeSystem(kJapanese), QByteArray("\xE6\x97\xA5\xE6\x9C\xAC"));
    EXPECT_EQ(plat::DecodeSystem(QByteArray("\xE6\x97\xA5\xE6\x9C\xAC")), kJapanese);
    EXPECT_TRUE(plat::RepresentableInSystem(kJapanese + kEmoji));
    EXPECT_EQ(plat::KeepSystemRepresentable(kJapanese + kEmoji), kJapanese + kEmoji);
    // A code page has no byte-order mark: a leading one is text.
    EXPECT_EQ(plat::DecodeSystem(QByteArray("\xEF\xBB\xBFx")), QString(QChar(0xFEFF)) + u'x');
}

TEST(SystemCodePage, FollowsTheLocaleCodeset) {
    ScopedLocale locale;
    // The locale may be impossible to build on this machine; the test is then skipped, not failed.
    if (!locale.Activate(QStringLiteral("ja_JP"), QStringLiteral("EUC-JP")))
        GTEST_SKIP() << "cannot build an EUC-JP locale here";

    EXPECT_EQ(plat::EncodeSystem(kJapanese), QByteArray("\xC6\xFC\xCB\xDC"));
    EXPECT_EQ(plat::DecodeSystem(QByteArray("\xC6\xFC\xCB\xDC")), kJapanese);
    EXPECT_TRUE(plat::RepresentableInSystem(kJapanese + QStringLiteral("abc")));
    EXPECT_FALSE(plat::RepresentableInSystem(kJapanese + kEmoji));
    // Only what the code page lacks is dropped, a surrogate pair as one character.
    EXPECT_EQ(plat::KeepSystemRepresentable(kEmoji + kJapanese + kEmoji + QStringLiteral("a")),
              kJapanese + u'a');
    // The last argument asks for a byte-order mark, but a code page has none, so the bytes equal
    // those of EncodeSystem. Unmarked bytes go back through the system code page in DecodeByBom.
    EXPECT_EQ(plat::Encode(kJapanese, plat::TextEncoding::System, true), QByteArray("\xC6\xFC\xCB\xDC"));
    EXPECT_EQ(plat::DecodeByBom(QByteArray("\xC6\xFC\xCB\xDC")).text, kJapanese);
}

} // namespace
