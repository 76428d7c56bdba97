// The path rules of the captures, the download and the program start.
#include "browser/ActionPaths.h"
#include "platform/text/Exception.h"

#include <gtest/gtest.h>

using namespace actionpaths;

// CapturePath turns backslashes into slashes, puts a bare name under the program folder's out and
// forces the extension. A path with a folder part is left where it points, even a relative one
// such as shots/page.
TEST(ActionPaths, CapturePaths) {
    // Whatever follows the last dot of the file name counts as its extension: report.v2 becomes
    // report.pdf, not report.v2.pdf. The wildcards * and ? are let through.
    const struct {
        const char* path;
        const char* defaultName;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"", "output.pdf", ".pdf", "/prog/out/output.pdf"},
        {"", "output.png", ".png", "/prog/out/output.png"},
        {"invoice", "output.pdf", ".pdf", "/prog/out/invoice.pdf"},
        {"invoice.txt", "output.pdf", ".pdf", "/prog/out/invoice.pdf"},
        {"report.v2", "output.pdf", ".pdf", "/prog/out/report.pdf"},
        {"/data/x/A.PDF", "output.pdf", ".pdf", "/data/x/A.PDF"}, // the comparison ignores case
        {"/data/x/page.jpg", "output.png", ".png", "/data/x/page.png"},
        {"/data/shots/", "output.png", ".png", "/data/shots/.png"}, // a folder alone gets the bare extension
        {"shots/page", "output.png", ".png", "shots/page.png"},     // a folder part: not under out
        {"C:\\data\\shot.png", "output.png", ".png", "C:/data/shot.png"},
        {"sub\\page.jpg", "output.png", ".png", "sub/page.png"},
        {"dir\\", "output.png", ".png", "dir/.png"},
        {"a.b/report", "output.pdf", ".pdf", "a.b/report.pdf"}, // a dot in a folder is no extension
        {"wild*?.pdf", "output.pdf", ".pdf", "/prog/out/wild*?.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapturePath(QString::fromUtf8(c.path), "/prog/", c.defaultName, c.extension), c.expected)
            << c.path;
}

// Refused are |, <, >, the double quote and control characters such as tab, in the folder part as
// well as in the name.
TEST(ActionPaths, CharactersNotAllowedInPathsAreRefused) {
    for (const char* path : {"a|b", "/data/a<b.pdf", "x>y", "q\"uote", "tab\there", "/data/ctl\x01.png"}) {
        EXPECT_THROW(CapturePath(QString::fromUtf8(path), "/prog/", "output.pdf", ".pdf"), plat::Exception)
            << path;
    }
}

// JoinPath adds a slash only where the folder does not end in one, and a name that starts with a
// slash replaces the folder. If either part is empty the other is returned unchecked, so a"b
// passes there.
TEST(ActionPaths, Joining) {
    const struct {
        const char* folder;
        const char* name;
        const char* expected;
    } cases[] = {
        {"", "n", "n"},           {"f", "", "f"},        {"f/", "n", "f/n"},
        {"f", "n", "f/n"},        {"f", "/abs", "/abs"}, {"", "a\"b", "a\"b"}, // nothing tested with one part
        {"/p/", "a/b", "/p/a/b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinPath(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
    // With two non-empty parts both are checked: the first call fails on the name, the second on
    // the folder.
    EXPECT_THROW(JoinPath("/p/", "a|b"), plat::Exception);
    EXPECT_THROW(JoinPath("/p<q/", "n"), plat::Exception);
}

TEST(ActionPaths, FolderPartsAndExtensions) {
    EXPECT_EQ(FolderPart("/a/b.c/d"), "/a/b.c/");
    EXPECT_EQ(FileName("/a/b.c/d"), "d");
    EXPECT_EQ(FolderPart("name.txt"), "");
    EXPECT_EQ(Extension("/a/b.c/d"), "");
    EXPECT_EQ(Extension("/a/d.tar.gz"), ".gz");
    EXPECT_EQ(Extension("/a/"), "");
    EXPECT_EQ(ChangeExtension("/a/d.tar.gz", ".pdf"), "/a/d.tar.pdf");
    EXPECT_EQ(ChangeExtension("/a.b/d", ".pdf"), "/a.b/d.pdf");
}
