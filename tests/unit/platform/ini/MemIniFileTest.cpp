/*
 * Checks how plat::MemIniFile decodes and looks up settings. Each test writes raw bytes to
 * config.ini through the fixture, or leaves the file out, then constructs the reader and queries
 * it by section and key. The file is opened during construction, so the bytes must be in place
 * before that, and an unreadable file throws there.
 */
#include "platform/ini/ProfileFile.h"
#include "platform/text/Exception.h"
#include "tests/support/Utf16Le.h"
#include "tests/unit/platform/ini/IniTestFiles.h"

#include <QDir>

namespace {

using testsupport::Utf16LeWithBom;

class MemIniFileTest : public IniFileTest {};

TEST_F(MemIniFileTest, ReadsUtf8WithAMarkAndTrimsNamesAndValues) {
    // The lines end in CRLF, LF and a lone CR on purpose; each of them must end a line.
    PutBytes("\xEF\xBB\xBF[Mail]\r\n"
             "  StartHidden = 1 \r\n"
             "Name=\xE6\x97\xA5\xE6\x9C\xAC\n"
             "Quoted= \"q\" \r"
             "Empty=\r\n"
             "Bare\r\n"
             ";Hidden=1\r\n"
             "[ browser ]\r\n"
             "Port=0x2406\r\n");
    const plat::MemIniFile ini(IniPath());
    EXPECT_TRUE(ini.ReadBool(U("mail"), U("STARTHIDDEN"), false));
    EXPECT_EQ(ini.ReadString(U("Mail"), U("Name"), QString()), U("日本"));
    EXPECT_EQ(ini.ReadString(U("Mail"), U("Quoted"), QString()), U("\"q\"")); // quotes stay here
    EXPECT_TRUE(ini.ValueExists(U("Mail"), U("Empty")));
    // The key exists with an empty value, so the default "d" is not used.
    EXPECT_EQ(ini.ReadString(U("Mail"), U("Empty"), U("d")), QString());
    EXPECT_FALSE(ini.ValueExists(U("Mail"), U("Bare")));
    EXPECT_FALSE(ini.ValueExists(U("Mail"), U("Hidden")));
    // Hexadecimal 2406 is 2*4096 + 4*256 + 6 = 9222. The spaces inside "[ browser ]" do not count.
    EXPECT_EQ(ini.ReadInteger(U("Browser"), U("Port"), 0), 9222);
    // Name is set only under [Mail], and a lookup must not stray into another section.
    EXPECT_EQ(ini.ReadString(U("Browser"), U("Name"), U("d")), U("d"));
}

// The value is read as an integer and anything but zero is true, so "-1" is true. Words such as
// "true" are no integers and give the default, here false.
TEST_F(MemIniFileTest, BooleansFollowTheIntegerRule) {
    struct Case {
        const char* value;
        bool expected;
    };
    const Case cases[] = {{"1", true},     {"0x1", true},  {"-1", true}, {"0", false},
                          {"true", false}, {"yes", false}, {"", false}};
    for (const Case& c : cases) {
        PutBytes(QByteArray("[Mail]\nStartHidden=") + c.value + "\n");
        EXPECT_EQ(plat::MemIniFile(IniPath()).ReadBool(U("Mail"), U("StartHidden"), false), c.expected)
            << c.value;
    }
}

TEST_F(MemIniFileTest, InvalidBytesDoNotSpoilTheRest) {
    PutBytes("[A]\r\nx=\xFF\xFE!\r\ny=2\r\n");
    const plat::MemIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadInteger(U("A"), U("y"), 0), 2);
    // Only the end of the value is checked, which leaves open what the two invalid bytes turn
    // into.
    EXPECT_TRUE(ini.ReadString(U("A"), U("x"), QString()).endsWith(u'!'));
}

// UTF-16 is not recognised by this reader, while ProfileFile does read it.
TEST_F(MemIniFileTest, AUtf16FileGivesNothing) {
    PutBytes(Utf16LeWithBom(U("[Mail]\r\nStartHidden=1\r\n")));
    const plat::MemIniFile ini(IniPath());
    EXPECT_FALSE(ini.ReadBool(U("Mail"), U("StartHidden"), false));
}

TEST_F(MemIniFileTest, AMissingFileIsEmpty) {
    const plat::MemIniFile ini(IniPath());
    EXPECT_FALSE(ini.ValueExists(U("Mail"), U("StartHidden")));
    EXPECT_FALSE(ini.ReadBool(U("Mail"), U("StartHidden"), false));
    EXPECT_EQ(ini.ReadString(U("Mail"), U("X"), U("d")), U("d"));
}

TEST_F(MemIniFileTest, AFileThatCannotBeReadThrows) {
    // A folder with the file's name exists but can't be opened as a file, which differs from the
    // missing file above and does not depend on permissions.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("config.ini")));
    try {
        plat::MemIniFile ini(IniPath());
        FAIL() << "no exception";
    } catch (const plat::FileOpenError& e) {
        EXPECT_TRUE(e.message().startsWith(U("Cannot open file \"") + IniPath() + U("\". "))) << e.what();
        EXPECT_TRUE(e.message().endsWith(u'.')) << e.what();
        // The message must be longer than the same text with nothing between the path and the
        // final dot, so a reason has to be there.
        EXPECT_GT(e.message().size(), (U("Cannot open file \"") + IniPath() + U("\". .")).size()) << e.what();
    }
}

} // namespace
