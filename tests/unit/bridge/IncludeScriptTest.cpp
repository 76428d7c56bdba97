// Names of include scripts asked for by pages, and the errors they get back.
#include "bridge/IncludeScript.h"
#include "core/FolderFiles.h"

#include <gtest/gtest.h>

// The name is first brought to forward slashes and then checked, so both spellings of a path meet
// the same rule. Refused are a leading slash, a colon anywhere and .. as a whole path part; dots
// inside a longer part, as in ..a.js or a..b/c.js, are ordinary characters.
TEST(IncludeScript, Names) {
    const struct {
        const char* name;
        bool allowed;
    } cases[] = {{"a.js", true},           {"sub/a.js", true},       {"sub\\a.js", true},
                 {"..a.js", true},         {"a..b/c.js", true},      {"./a.js", true},
                 {"../x.js", false},       {"..\\x.js", false},      {"sub/../../x.js", false},
                 {"sub\\..\\x.js", false}, {"sub/..", false},        {"..", false},
                 {"/etc/passwd", false},   {"\\etc\\passwd", false}, {"a:b", false},
                 {"C:\\x.js", false},      {"file:x.js", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IncludeNameAllowed(IncludeRelativeName(QString::fromUtf8(c.name))), c.allowed) << c.name;
    // Only the separators change; the parts and their order stay.
    EXPECT_EQ(IncludeRelativeName("sub\\dir\\a.js"), "sub/dir/a.js");
}

// ScriptErrorMessage shortens the raw DevTools reply after the prefix to what the script threw. It
// takes the exception's value, as with 42, or for an error object its description, and falls back
// to the text of exceptionDetails when there is no exception. A message without the prefix, with
// broken JSON or without exceptionDetails comes back unchanged, so no information is lost.
TEST(IncludeScript, ErrorMessages) {
    const struct {
        const char* message;
        const char* expected;
    } cases[] = {
        {R"(JS exception: {"id":1,"result":{"result":{"type":"string","value":"a \"q\"\nb"},)"
         R"("exceptionDetails":{"text":"Uncaught","exception":{"type":"string","value":"a \"q\"\nb"}}}})",
         "JS exception: a \"q\"\nb"},
        {R"(JS exception: {"id":1,"result":{"exceptionDetails":{"text":"Uncaught","exception":)"
         R"({"type":"object","subtype":"error","className":"Error","description":"Error: boom\n    at x"}}}})",
         "JS exception: Error: boom\n    at x"},
        {R"(JS exception: {"id":1,"result":{"exceptionDetails":{"text":"Uncaught","exception":{"type":"number","value":42}}}})",
         "JS exception: 42"},
        {R"(JS exception: {"id":1,"result":{"exceptionDetails":{"text":"Uncaught SyntaxError"}}})",
         "JS exception: Uncaught SyntaxError"},
        {"JS exception: not json", "JS exception: not json"},
        {R"(JS exception: {"id":1,"result":{}})", R"(JS exception: {"id":1,"result":{}})"},
        {"WinHttpWebSocketSend failed", "WinHttpWebSocketSend failed"},
        {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ScriptErrorMessage(QString::fromUtf8(c.message)), QString::fromUtf8(c.expected))
            << c.message;
}
