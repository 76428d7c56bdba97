// Arguments of a started program, split like a command line without a shell.
#include "browser/Programs.h"

#include <gtest/gtest.h>

TEST(SplitCommandLine, Table) {
    const struct {
        const char* line;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b  c", {"a", "b", "c"}},
        {"  lead trail  ", {"lead", "trail"}},
        {"\"two words\" x", {"two words", "x"}},
        {"pre\"mid dle\"post", {"premid dlepost"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"unclosed quote", {"unclosed quote"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\\\"x\\\"", {"\"x\""}},                     // \" is a literal quote
        {"a\\\\\"b c\"", {"a\\b c"}},                 // \\" is one backslash and a grouping quote
        {"a\\\\\\\"b", {"a\\\"b"}},                   // \\\" is a backslash and a literal quote
        {"C:\\dir\\file.txt", {"C:\\dir\\file.txt"}}, // other backslashes stay
        {"\"C:\\dir with blank\\\\\"", {"C:\\dir with blank\\"}},
        {"$HOME;`id`|*", {"$HOME;`id`|*"}}, // no shell: nothing is expanded
        {"tab\tsep", {"tab", "sep"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.line)), c.expected) << c.line;
}
