/*
 * Checks reading and writing whole text files, and cutting text at a delimiter. Reading drops a
 * byte order mark and turns each line ending into CR LF, while writing puts the mark in front and
 * adds no line end, so a round trip can gain a final CR LF. Failures come back as empty text or
 * false, with no exception. The file cases work in a TempDir of their own; the splitting cases
 * need no files.
 */
#include "core/TextFiles.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using testsupport::TempDir;

TEST(ReadTextFile, EndsEveryLineWithCrLf) {
    TempDir dir;
    dir.write("a.txt", "a\nb");
    EXPECT_EQ(ReadTextFile(dir.file("a.txt")), "a\r\nb\r\n");
    // LF, CR LF and a lone CR each end a line, and a last line that already has its ending gets no
    // second one.
    dir.write("b.txt", "\xEF\xBB\xBFx\r\ny\rz\n");
    EXPECT_EQ(ReadTextFile(dir.file("b.txt")), "x\r\ny\r\nz\r\n");
    dir.write("empty.txt", "");
    EXPECT_EQ(ReadTextFile(dir.file("empty.txt")), "");
}

TEST(ReadTextFile, MissingUnreadableOrInvalidGivesEmptyText) {
    TempDir dir;
    EXPECT_EQ(ReadTextFile(dir.file("missing.txt")), "");
    // 0x93 cannot start a UTF-8 sequence, so the whole file is refused.
    dir.write("sjis.txt", "\x93\xfa\x96\x7b\x8c\xea"); // Japanese in code page 932
    EXPECT_EQ(ReadTextFile(dir.file("sjis.txt")), "");
    EXPECT_EQ(ReadTextFile(dir.path()), ""); // a folder
}

TEST(WriteTextFile, WritesTheByteOrderMarkAndRoundTrips) {
    TempDir dir;
    ASSERT_TRUE(WriteTextFile(dir.file("x.txt"), QString::fromUtf8("x日本")));
    EXPECT_EQ(dir.read("x.txt"), QByteArray("\xEF\xBB\xBFx\xE6\x97\xA5\xE6\x9C\xAC"));
    EXPECT_EQ(ReadTextFile(dir.file("x.txt")), QString::fromUtf8("x日本\r\n"));
    // The old text is longer than the new one, so a write that did not truncate would leave its
    // tail behind.
    dir.write("old.txt", "old contents that are longer");
    ASSERT_TRUE(WriteTextFile(dir.file("old.txt"), "new"));
    EXPECT_EQ(dir.read("old.txt"), QByteArray("\xEF\xBB\xBFnew"));
}

TEST(WriteTextFile, FailsWithoutRaising) {
    TempDir dir;
    EXPECT_FALSE(WriteTextFile("", "x"));
    EXPECT_FALSE(WriteTextFile(dir.file("no/such/folder/x.txt"), "x"));
    EXPECT_FALSE(WriteTextFile(dir.path(), "x"));
}

TEST(GetDelimitedField, LineBreaksSurviveInsideFields) {
    const QString text = "a|b\r\nc|d";
    EXPECT_EQ(GetDelimitedField(text, "|", 0), "a");
    EXPECT_EQ(GetDelimitedField(text, "|", 1), "b\r\nc");
    EXPECT_EQ(GetDelimitedField(text, "|", 2), "d");
    EXPECT_EQ(GetDelimitedField(text, "|", 3), "");
    // An index out of range gives the same empty text as an empty field, so callers cannot tell
    // the two apart.
    EXPECT_EQ(GetDelimitedField(text, "|", -1), "");
    EXPECT_EQ(GetDelimitedField("x\ny|z", "|", 0), "x\ny");
    EXPECT_EQ(GetDelimitedField("", "|", 0), "");
    EXPECT_EQ(GetDelimitedField("a||b", "|", 1), "");
    EXPECT_EQ(GetDelimitedField("a||b", "|", 2), "b");
}

TEST(SplitText, KeepsEmptyPieces) {
    EXPECT_EQ(SplitText("a,,b,", ","), (QStringList{"a", "", "b", ""}));
    EXPECT_TRUE(SplitText("", ",").isEmpty());
    EXPECT_TRUE(SplitText("abc", "").isEmpty());
    EXPECT_EQ(SplitText("abc", ","), QStringList{"abc"});
    EXPECT_EQ(SplitText("a::b:c", "::"), (QStringList{"a", "b:c"}));
    EXPECT_EQ(SplitText(" a \n, b", ","), (QStringList{" a \n", " b"}));
}
