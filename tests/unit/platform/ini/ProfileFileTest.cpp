#include "platform/ini/ProfileFile.h"
#include "platform/text/Exception.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TempDir.h"
#include "tests/support/Utf16Le.h"
#include "tests/unit/platform/ini/IniTestFiles.h"

#include <QDir>
#include <unistd.h>

namespace {

using testsupport::Utf16LeWithBom;

class ProfileFileTest : public IniFileTest {};

// Blanks go first, then one pair of equal quotes around what is left. So ""two"" keeps its inner
// pair, "abc' keeps both marks because they differ, and a single quote stays because it has no
// partner.
TEST_F(ProfileFileTest, ReadStringTrimsAndRemovesOnePairOfQuotes) {
    PutBytes("; settings\r\n"
             "[Browser]\r\n"
             "ChromeExe =  \"/usr/bin/chromium\"  \r\n"
             "Single='one'\r\n"
             "Twice=\"\"two\"\"\r\n"
             "Mixed=\"abc'\n"
             "Inner=a \"b\" c\r"
             "OnlyQuote=\"\r\n"
             "Tabbed=\t value \t\r\n"
             "  Indented  = x\r\n"
             "Empty=\r\n"
             "Equals=a=b\r\n"
             "NoEquals\r\n"
             "; Comment=1\r\n"
             "[ Other ]\r\n"
             "ChromeExe=other\r\n");
    const plat::ProfileFile ini(IniPath());
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // The text "<default>" stands for a key that was not found, which keeps it apart from Empty,
    // where the key is there with no value. Equals shows that only the first equals sign splits
    // the line.
    const Case cases[] = {
        {"Browser", "ChromeExe", "/usr/bin/chromium"},
        {"BROWSER", "chromeexe", "/usr/bin/chromium"},
        {"Browser", "Single", "one"},
        {"Browser", "Twice", "\"two\""},
        {"Browser", "Mixed", "\"abc'"},
        {"Browser", "Inner", "a \"b\" c"},
        {"Browser", "OnlyQuote", "\""},
        {"Browser", "Tabbed", "value"},
        {"Browser", "Indented", "x"},
        {"Browser", "Empty", ""},
        {"Browser", "Equals", "a=b"},
        {"Browser", "NoEquals", "<default>"},
        {"Browser", "Comment", "<default>"},
        {"Browser", "; Comment", "<default>"},
        {"Browser", "Missing", "<default>"},
        {"other", "ChromeExe", "other"},
        {"Missing", "ChromeExe", "<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(U(c.section), U(c.key), U("<default>")), U(c.expected))
            << c.section << "/" << c.key;
    // Keys come in file order and in their own spelling, without the line that has no equals sign
    // and without the comments. The list must stop at [ Other ], or ChromeExe would appear twice.
    EXPECT_EQ(ini.ReadSection(U("browser")),
              (QStringList{"ChromeExe", "Single", "Twice", "Mixed", "Inner", "OnlyQuote", "Tabbed",
                           "Indented", "Empty", "Equals"}));
}

TEST_F(ProfileFileTest, ValueExistsAlsoForAnEmptyValue) {
    PutBytes("[Browser]\r\nUserAgent=\r\nBare\r\n;Hidden=1\r\n[Position]\r\nTop=0\r\n");
    const plat::ProfileFile ini(IniPath());
    EXPECT_TRUE(ini.ValueExists(U("Browser"), U("UserAgent")));
    EXPECT_TRUE(ini.ValueExists(U("browser"), U("USERAGENT")));
    EXPECT_FALSE(ini.ValueExists(U("Browser"), U("Bare")));
    EXPECT_FALSE(ini.ValueExists(U("Browser"), U("Hidden")));
    // Top belongs to [Position], so it must not be found under [Browser].
    EXPECT_FALSE(ini.ValueExists(U("Browser"), U("Top")));
    EXPECT_TRUE(ini.ValueExists(U("Position"), U("Top")));
}

TEST_F(ProfileFileTest, AMissingFileReadsAsDefaults) {
    // Constructing the object for a file that does not exist is no error; the reads below simply
    // give their defaults.
    const plat::ProfileFile ini(IniPath());
    EXPECT_EQ(ini.ReadString(U("Browser"), U("ChromeExe"), U("chromium")), U("chromium"));
    EXPECT_EQ(ini.ReadInteger(U("Browser"), U("Port"), 9222), 9222);
    EXPECT_FALSE(ini.ValueExists(U("Browser"), U("Port")));
    EXPECT_TRUE(ini.ReadSection(U("Browser")).isEmpty());
}

TEST_F(ProfileFileTest, ValuesAreCutAt2047Characters) {
    const QByteArray longValue(3000, 'v');
    const QByteArray quoted = "\"" + QByteArray(2100, 'q') + "\"";
    PutBytes("[A]\r\nLong=" + longValue + "\r\nQuoted=" + quoted + "\r\nExact=" + QByteArray(2047, 'e') +
             "\r\n");
    const plat::ProfileFile ini(IniPath());
    EXPECT_EQ(ini.ReadString(U("A"), U("Long"), QString()), QString(2047, u'v'));
    // The quotes go before the cut, so no quote is left at the start.
    EXPECT_EQ(ini.ReadString(U("A"), U("Quoted"), QString()), QString(2047, u'q'));
    // A value of exactly 2047 characters is at the limit and loses nothing.
    EXPECT_EQ(ini.ReadString(U("A"), U("Exact"), QString()), QString(2047, u'e'));
}

TEST_F(ProfileFileTest, IntegersAndBooleans) {
    PutBytes("[Browser]\r\nPort=0x2406\r\nBadPort=abc\r\nEmptyPort=\r\nTimeout= -15 \r\n"
             "Show=no\r\nOne=1\r\nHexOne=0x1\r\nZero=0\r\nYes=yes\r\nTrue=true\r\nQuotedNum=\"12\"\r\n");
    const plat::ProfileFile ini(IniPath());
    EXPECT_EQ(ini.ReadInteger(U("Browser"), U("Port"), 9222), 9222);
    // The line above can't tell a parsed value from the default, as both are 9222. With 1 as the
    // default, only real parsing gives 9222.
    EXPECT_EQ(ini.ReadInteger(U("Browser"), U("Port"), 1), 9222);
    EXPECT_EQ(ini.ReadInteger(U("Browser"), U("BadPort"), 9222), 9222);
    EXPECT_EQ(ini.ReadInteger(U("Browser"), U("EmptyPort"), 9222), 9222);
    EXPECT_EQ(ini.ReadInteger(U("Browser"), U("Timeout"), 0), -15);
    EXPECT_EQ(ini.ReadInteger(U("Browser"), U("Show"), 1), 1);
    // The quotes are removed before the number is parsed, otherwise "12" in quotes would give the
    // default.
    EXPECT_EQ(ini.ReadInteger(U("Browser"), U("QuotedNum"), 0), 12);

    struct Case {
        const char* key;
        bool defaultValue;
        bool expected;
    };
    // Yes appears with both defaults, because a word that is no number must return whichever was
    // passed. Timeout is -15 and true, as any number but zero is. Zero beats a default of true.
    const Case cases[] = {
        {"One", false, true},   {"HexOne", false, true}, {"Zero", true, false},   {"Yes", false, false},
        {"True", false, false}, {"Yes", true, true},     {"Missing", true, true}, {"Timeout", false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadBool(U("Browser"), U(c.key), c.defaultValue), c.expected) << c.key;
}

// Each case gives the file before and after one write. A replaced line keeps the spelling of its
// key, Port and not PORT, but loses the blanks around the equals sign. A new key goes right after
// the section's last key, before trailing comments and blank lines. A last line without a break
// gets one only when it is rewritten or something follows it.
TEST_F(ProfileFileTest, WriteStringEditsOnlyWhatItMust) {
    struct Case {
        const char* name;
        std::optional<QByteArray> before; // nullopt: no file
        const char* section;
        const char* key;
        const char* value;
        QByteArray after;
    };
    const Case cases[] = {
        {"replace keeps the other lines and their line breaks",
         QByteArray("; head\r\n[Browser]\r\nPort = 1\r\nOther=x\n[Position]\r\nTop=5"), "browser", "PORT",
         "2", QByteArray("; head\r\n[Browser]\r\nPort=2\r\nOther=x\n[Position]\r\nTop=5")},
        {"replace the last line without a line break", QByteArray("[Position]\r\nTop=5"), "Position", "Top",
         "-7", QByteArray("[Position]\r\nTop=-7\r\n")},
        {"insert after the section's last key",
         QByteArray("[Browser]\r\nA=1\r\n; note\r\n\r\n[Position]\r\nTop=5\r\n"), "Browser", "UserAgent", "",
         QByteArray("[Browser]\r\nA=1\r\nUserAgent=\r\n; note\r\n\r\n[Position]\r\nTop=5\r\n")},
        {"insert into a section without keys", QByteArray("[Browser]\r\n[Position]\r\n"), "Browser",
         "UserAgent", "", QByteArray("[Browser]\r\nUserAgent=\r\n[Position]\r\n")},
        {"insert after a last line without a line break", QByteArray("[Browser]\r\nA=1"), "Browser", "B", "2",
         QByteArray("[Browser]\r\nA=1\r\nB=2\r\n")},
        {"append the section", QByteArray("[A]\r\nx=1"), "Position", "Left", "-1280",
         QByteArray("[A]\r\nx=1\r\n[Position]\r\nLeft=-1280\r\n")},
        {"append to an empty file", QByteArray(""), "Browser", "UserAgent", "",
         QByteArray("[Browser]\r\nUserAgent=\r\n")},
        {"create the file", std::nullopt, "Browser", "UserAgent", "",
         QByteArray("[Browser]\r\nUserAgent=\r\n")},
        {"bytes of other lines survive even when they are no valid text",
         QByteArray("; caf\xe9\r\n[A]\r\nx=1\r\n"), "A", "x", "2", QByteArray("; caf\xe9\r\n[A]\r\nx=2\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left, so that the case without a file really starts
        // without one.
        QFile::remove(IniPath());
        if (c.before)
            PutBytes(*c.before);
        plat::ProfileFile ini(IniPath());
        ini.WriteString(U(c.section), U(c.key), U(c.value));
        EXPECT_EQ(FileBytes(), c.after);
        EXPECT_TRUE(ini.ValueExists(U(c.section), U(c.key)));
        // Reads through the object that wrote, which was constructed before the change, so the new
        // value has to be visible at once.
        EXPECT_EQ(ini.ReadString(U(c.section), U(c.key), U("<default>")), U(c.value));
    }
    // After all the writes only config.ini may be in the folder, with no temporary or backup file
    // beside it.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"config.ini"});
}

TEST_F(ProfileFileTest, Utf16FileIsReadAndWrittenAsUtf16) {
    const QString text = U("[Browser]\r\nChromeExe=/opt/日本/chrome\r\n[Position]\r\nTop=1\r\n");
    PutBytes(Utf16LeWithBom(text));
    plat::ProfileFile ini(IniPath());
    EXPECT_EQ(ini.ReadString(U("Browser"), U("ChromeExe"), QString()), U("/opt/日本/chrome"));
    ini.WriteString(U("Browser"), U("UserAgent"), U("エージェント"));
    ini.WriteString(U("Position"), U("Top"), U("2"));
    // The mark and the encoding survive two writes. The new key stands at the end of [Browser] and
    // not at the end of the file, and Top is changed where it was.
    EXPECT_EQ(FileBytes(),
              Utf16LeWithBom(U("[Browser]\r\nChromeExe=/opt/日本/chrome\r\nUserAgent=エージェント\r\n"
                               "[Position]\r\nTop=2\r\n")));
}

TEST_F(ProfileFileTest, AStrayByteInAUtf16FileStaysLastAndHarmless) {
    // A byte-order mark and one byte more: every write reads back, and the byte keeps to the end.
    PutBytes(QByteArray("\xFF\xFE\x3F"));
    // One byte is half a UTF-16 unit, so the file holds no text yet and reads give the default.
    plat::ProfileFile ini(IniPath());
    EXPECT_EQ(ini.ReadString(U("s"), U("k"), U("<default>")), U("<default>"));
    ini.WriteString(U("s"), U("k"), U("old"));
    // The new text has to go before the odd byte. Written after it, every unit would be shifted by
    // one byte and the section could not be read back.
    EXPECT_EQ(ini.ReadString(U("s"), U("k"), U("<default>")), U("old"));
    ini.WriteString(U("s"), U("k"), U("new"));
    ini.WriteString(U("s"), U("j"), U("2"));
    ini.WriteString(U("t"), U("k"), U("3"));
    EXPECT_EQ(ini.ReadString(U("s"), U("k"), QString()), U("new"));
    EXPECT_EQ(ini.ReadString(U("s"), U("j"), QString()), U("2"));
    EXPECT_EQ(ini.ReadString(U("t"), U("k"), QString()), U("3"));
    // After four writes the file is the mark, the text in order, and the odd byte still at the
    // very end.
    EXPECT_EQ(FileBytes(), Utf16LeWithBom(U("[s]\r\nk=new\r\nj=2\r\n[t]\r\nk=3\r\n")) + "\x3F");

    // The odd byte after a last line without a line break.
    PutBytes(Utf16LeWithBom(U("[s]\r\nk=v")) + "\x3F");
    // The file was replaced while the object existed, and the same object returns the new value,
    // so reads go to the file and not to a copy kept from earlier.
    EXPECT_EQ(ini.ReadString(U("s"), U("k"), QString()), U("v"));
    ini.WriteString(U("s"), U("n"), U("w"));
    // The write had to add the missing line break after k=v and keep the odd byte out of that
    // line, or this value would have changed.
    EXPECT_EQ(ini.ReadString(U("s"), U("k"), QString()), U("v"));
    EXPECT_EQ(ini.ReadString(U("s"), U("n"), QString()), U("w"));
    EXPECT_EQ(FileBytes(), Utf16LeWithBom(U("[s]\r\nk=v\r\nn=w\r\n")) + "\x3F");
}

TEST_F(ProfileFileTest, OtherFilesAreInTheSystemCodePage) {
    // The tests' code page is UTF-8: a UTF-8 file reads correctly, a leading mark included.
    PutBytes("\xEF\xBB\xBF[Browser]\r\nChromeExe=/opt/\xE6\x97\xA5\xE6\x9C\xAC/chrome\r\n");
    plat::ProfileFile ini(IniPath());
    EXPECT_EQ(ini.ReadString(U("Browser"), U("ChromeExe"), QString()), U("/opt/日本/chrome"));
    ini.WriteString(U("Browser"), U("UserAgent"), U("日"));
    // The key joins the existing section, so the header is recognised although the mark stands
    // directly before it. The mark itself is kept.
    EXPECT_EQ(FileBytes(),
              QByteArray("\xEF\xBB\xBF[Browser]\r\nChromeExe=/opt/\xE6\x97\xA5\xE6\x9C\xAC/chrome\r\n"
                         "UserAgent=\xE6\x97\xA5\r\n"));
}

TEST_F(ProfileFileTest, ANonUtf8LocaleReadsAndWritesItsOwnCodePage) {
    // Declared before the reader, so the locale is still active for each read and write below.
    ScopedLocale locale;
    if (!locale.Activate(QStringLiteral("ja_JP"), QStringLiteral("EUC-JP")))
        GTEST_SKIP() << "cannot build an EUC-JP locale here";
    // The path holds the EUC-JP bytes of 日本, and the Utf8 key holds the UTF-8 bytes of 日, so one
    // file shows which decoding was used.
    PutBytes("[Browser]\r\nChromeExe=/opt/\xC6\xFC\xCB\xDC/chrome\r\nUtf8=\xE6\x97\xA5\r\n");
    plat::ProfileFile ini(IniPath());
    EXPECT_EQ(ini.ReadString(U("Browser"), U("ChromeExe"), QString()), U("/opt/日本/chrome"));
    EXPECT_NE(ini.ReadString(U("Browser"), U("Utf8"), QString()), U("日")); // never read as UTF-8
    ini.WriteString(U("Browser"), U("UserAgent"), U("日本"));
    // The new value is written in EUC-JP, and the UTF-8 bytes of the other line come through
    // unchanged, because a write does not re-encode the lines it leaves alone.
    EXPECT_EQ(FileBytes(),
              QByteArray("[Browser]\r\nChromeExe=/opt/\xC6\xFC\xCB\xDC/chrome\r\nUtf8=\xE6\x97\xA5\r\n"
                         "UserAgent=\xC6\xFC\xCB\xDC\r\n"));
}

TEST_F(ProfileFileTest, WriteStringThrowsWhenTheFileCannotBeWritten) {
    // A folder where the file should be.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("config.ini")));
    plat::ProfileFile folder(IniPath());
    try {
        folder.WriteString(U("Browser"), U("UserAgent"), QString());
        FAIL() << "no exception";
    } catch (const plat::IniWriteError& e) {
        EXPECT_EQ(e.message(), U("Unable to write to ") + IniPath());
    }
    EXPECT_TRUE(QFileInfo(IniPath()).isDir());

    // A regular file where its folder should be.
    const QString blocker = dir_.file(QStringLiteral("notafolder"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    plat::ProfileFile under(blocker + U("/config.ini"));
    EXPECT_THROW(under.WriteString(U("Position"), U("Top"), U("1")), plat::IniWriteError);
}

TEST_F(ProfileFileTest, WriteStringThrowsOnAReadOnlyFile) {
    // Root may write in spite of the permission bits, so the expected exception would not come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    PutBytes("[Browser]\r\nPort=1\r\n");
    // Only the file is read-only, while its folder stays writable. Swapping in a new file would
    // therefore still be possible, and the write must refuse all the same.
    ASSERT_TRUE(QFile::setPermissions(IniPath(), QFile::ReadOwner));
    plat::ProfileFile ini(IniPath());
    EXPECT_THROW(ini.WriteString(U("Browser"), U("UserAgent"), QString()), plat::IniWriteError);
    // A refused write leaves the old content whole, with nothing cut or half written.
    EXPECT_EQ(FileBytes(), QByteArray("[Browser]\r\nPort=1\r\n"));
}

} // namespace
