// Parsing of page calls, reading their parameters, and the pieces of the answer.
#include "bridge/BridgeRequest.h"
#include "bridge/PageBridge.h"
#include "core/JsonText.h"

#include <gtest/gtest.h>

// Every field is compared even where parsing fails, so a failed request must also come back with
// an empty id, method and parameter text, not with half-read values.
TEST(BridgeRequest, Payloads) {
    // The rows fix these rules: a number keeps its spelling, so 1.50e3 stays 1.50e3 and is not
    // turned into 1500; true, false and null become their words; an object or array as id or
    // method gives an empty string. Of a repeated key the first one counts, key names are
    // case-sensitive, and text after the closing brace makes the whole payload fail.
    const struct {
        const char* payload;
        bool ok;
        const char* id;
        const char* method;
        // True only when params is a JSON object. An array, a string or null leaves it false,
        // though paramsJson still returns that value's text.
        bool hasParams;
        // A payload that parses but has no params gives {}, so a command forwarded with this text
        // still gets an object; a payload that fails to parse gives an empty string.
        const char* paramsJson;
    } cases[] = {
        {R"({"id":"a1","method":"SetGlobalVar","params":{"key":"k"}})", true, "a1", "SetGlobalVar", true,
         R"({"key":"k"})"},
        {R"({"id":"a1","method":"StepDone"})", true, "a1", "StepDone", false, "{}"},
        {R"({"id":7,"method":"M","params":[1,"x"]})", true, "7", "M", false, R"([1,"x"])"},
        {R"({"id":1.50e3,"method":true,"params":"text"})", true, "1.50e3", "true", false, R"("text")"},
        {R"({"id":{"a":1},"method":null,"params":null})", true, "", "null", false, "null"},
        {R"({"id":false,"method":["M"]})", true, "false", "", false, "{}"},
        {R"({"method":"A","method":"B","params":{"p":1},"params":{"q":2}})", true, "", "A", true,
         R"({"p":1})"},
        {R"({"ID":"x","Method":"M"})", true, "", "", false, "{}"},
        {R"({})", true, "", "", false, "{}"},
        {"", false, "", "", false, ""},
        {"not json", false, "", "", false, ""},
        {R"(["id","method"])", false, "", "", false, ""},
        {R"("a string")", false, "", "", false, ""},
        {"42", false, "", "", false, ""},
        {"null", false, "", "", false, ""},
        {R"({"id":"a","method":"M"} trailing)", false, "", "", false, ""},
    };
    for (const auto& c : cases) {
        const BridgeRequest r = ParseBridgeRequest(QString::fromUtf8(c.payload));
        EXPECT_EQ(r.ok, c.ok) << c.payload;
        EXPECT_EQ(r.id, QString::fromUtf8(c.id)) << c.payload;
        EXPECT_EQ(r.method, QString::fromUtf8(c.method)) << c.payload;
        EXPECT_EQ(r.params.has_value(), c.hasParams) << c.payload;
        EXPECT_EQ(r.paramsJson(), QString::fromUtf8(c.paramsJson)) << c.payload;
    }
}

// The parsed request is used after the payload string is gone, so its params must hold their own
// data and not point into the payload's characters.
TEST(BridgeRequest, TheParamsCopyOutlivesThePayload) {
    BridgeRequest r;
    {
        QString payload = QStringLiteral(R"({"id":"1","method":"M","params":{"path":"C:\\x\u65e5"}})");
        r = ParseBridgeRequest(payload);
        // Overwriting the text before it is released makes a leftover reference show up as #
        // characters, where freed memory might by chance still hold the old text.
        payload.fill(QLatin1Char('#'));
    }
    QString out;
    ASSERT_TRUE(GetBridgeParam(r.params, u"path", out));
    EXPECT_EQ(out, QStringLiteral("C:\\x\u65e5"));
}

// GetBridgeParam turns each kind of value into text and tells by its return value whether the name
// was there. Numbers keep their spelling, so 0.10 does not become 0.1, and of the two entries
// named s the first one wins.
TEST(BridgeRequest, Params) {
    const BridgeRequest r = ParseBridgeRequest(QStringLiteral(
        R"({"id":"1","method":"M","params":{"s":"a\"b\\c\nd","n":5,"f":0.10,"t":true,"z":null,)"
        R"("o":{"x":1},"a":[1],"e":"","s":"second","Case":"C"}})"));
    ASSERT_TRUE(r.ok);
    // An object, an array and an empty string are all found but give empty text, so the text alone
    // cannot tell them from a missing name. A name that is not found, including one that differs
    // only in case, leaves the output as it was.
    const struct {
        const char16_t* name;
        bool found;
        const char* value;
    } cases[] = {{u"s", true, "a\"b\\c\nd"}, {u"n", true, "5"},         {u"f", true, "0.10"},
                 {u"t", true, "true"},       {u"z", true, "null"},      {u"o", true, ""},
                 {u"a", true, ""},           {u"e", true, ""},          {u"case", false, "untouched"},
                 {u"Case", true, "C"},       {u"", false, "untouched"}, {u"missing", false, "untouched"}};
    for (const auto& c : cases) {
        QString out = QStringLiteral("untouched");
        EXPECT_EQ(GetBridgeParam(r.params, c.name, out), c.found) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(out, QString::fromUtf8(c.value)) << QString::fromUtf16(c.name).toStdString();
    }
    // No params object: nothing is found and the output stays.
    QString out = QStringLiteral("untouched");
    // Here params is an array, so the request carries no params object, even though an element of
    // the array has a member named s.
    EXPECT_FALSE(
        GetBridgeParam(ParseBridgeRequest(QStringLiteral(R"({"params":[{"s":1}]})")).params, u"s", out));
    EXPECT_FALSE(GetBridgeParam(std::nullopt, u"s", out));
    EXPECT_EQ(out, "untouched");
}

// The id is quoted as a string, while the payload goes into the script as it stands and must
// already be JSON. An empty payload would leave a hole in the argument list, so it becomes null;
// an empty JSON string, two quotes, stays as it is.
TEST(BridgeAnswer, ScriptAndRequest) {
    EXPECT_EQ(BridgeAnswerScript("7", true, "\"ok\""), R"(window.__external_resolve("7",true,"ok");)");
    EXPECT_EQ(BridgeAnswerScript("", false, ""), R"(window.__external_resolve("",false,null);)");
    EXPECT_EQ(BridgeAnswerScript("x", true, "\"\""), R"(window.__external_resolve("x",true,"");)");
    EXPECT_EQ(BridgeAnswerScript("a\"b", true, "{\"id\":3,\"result\":{}}"),
              R"(window.__external_resolve("a\"b",true,{"id":3,"result":{}});)");
    // A message with quotes, backslashes and line breaks: quoted in the script, and the
    // script quoted once more in the request.
    const QString script = BridgeAnswerScript("i", false, "\"say \\\"hi\\\"\\n\\\\\"");
    // Two levels of quoting meet here. The payload's \" is already escaped once for the script;
    // quoting the script for the request doubles the backslash and escapes the quote, which gives
    // \\\" in the message. In the same way \n becomes \\n, so the line break appears only when the
    // page runs the script.
    EXPECT_EQ(BridgeAnswerRequest(101, "S1", script),
              R"({"id":101,"sessionId":"S1","method":"Runtime.evaluate","params":{"expression":)"
              R"("window.__external_resolve(\"i\",false,\"say \\\"hi\\\"\\n\\\\\");"}})");
    // The answer goes to the calling document's context when the call named one.
    EXPECT_EQ(
        BridgeAnswerRequest(102, "S1", "x", 7),
        R"({"id":102,"sessionId":"S1","method":"Runtime.evaluate","params":{"expression":"x","contextId":7}})");
}

// An empty session id leaves the sessionId member out. The session id and the method are quoted,
// but the params text is inserted unchecked, so even a bare string such as "s" goes through and
// the caller must supply valid JSON.
TEST(BridgeAnswer, ForwardedCommands) {
    EXPECT_EQ(CdpForwardRequest(5, "", "Browser.getVersion", "{}"),
              R"({"id":5,"method":"Browser.getVersion","params":{}})");
    EXPECT_EQ(CdpForwardRequest(6, "S\"1", "Runtime.evaluate", R"({"expression":"1"})"),
              R"({"id":6,"sessionId":"S\"1","method":"Runtime.evaluate","params":{"expression":"1"}})");
    EXPECT_EQ(CdpForwardRequest(7, "", "a\"b", "\"s\""), R"({"id":7,"method":"a\"b","params":"s"})");
}

// PeekBridgeRequestHead accepts only the fixed shape in which id comes first and method second,
// starting at the very first character. It is stricter than ParseBridgeRequest: swapped members, a
// leading blank, an empty id, an escaped quote or a blank in the method all give ok false with
// both fields empty. An unquoted number is still accepted as id.
TEST(BridgeRequest, TheHeadIsReadWithoutParsingTheRest) {
    struct Case {
        const char* payload;
        bool ok;
        const char* id;
        const char* method;
    };
    const Case cases[] = {
        {R"({"id":"k3x9","method":"SetGlobalVar","params":{"key":"a"}})", true, "k3x9", "SetGlobalVar"},
        {R"({"id":7,"method":"Quit","params":{}})", true, "7", "Quit"},
        // The rest is never looked at: broken JSON after the head still gives the head.
        {R"({"id":"a","method":"StepDone",[[[[[)", true, "a", "StepDone"},
        {R"({"method":"Quit","id":"a"})", false, "", ""},
        {R"( {"id":"a","method":"Quit"})", false, "", ""},
        {R"({"id":"","method":"Quit"})", false, "", ""},
        {R"({"id":"a\"b","method":"Quit"})", false, "", ""},
        {R"({"id":"a","method":"Qu it"})", false, "", ""},
        {R"({"id":"a","method":)", false, "", ""},
        {"", false, "", ""},
        {"not json", false, "", ""},
    };
    for (const Case& c : cases) {
        const BridgeRequestHead head = PeekBridgeRequestHead(QString::fromUtf8(c.payload));
        EXPECT_EQ(head.ok, c.ok) << c.payload;
        EXPECT_EQ(head.id, QString::fromUtf8(c.id)) << c.payload;
        EXPECT_EQ(head.method, QString::fromUtf8(c.method)) << c.payload;
    }
    // A head far longer than any id or method the page script makes is refused.
    const QString longId =
        QStringLiteral("{\"id\":\"") + QString(100, u'a') + QStringLiteral("\",\"method\":\"Quit\"}");
    // An id of 100 letters is well formed otherwise, so its length is the only reason for refusal.
    EXPECT_FALSE(PeekBridgeRequestHead(longId).ok);
}

// BridgeAnswerMessage must give, character for character, what building the script and then
// quoting it into a request gives. Whoever changes the quoting in one of the two ways has to
// change the other as well.
TEST(BridgeAnswer, TheOnePassRequestIsTheRequestOfTheScript) {
    // The two halves of the surrogate pair for U+1F600, kept apart so that they can be placed at
    // the payload's edges.
    const QChar high(0xD83D), low(0xDE00);
    // The payloads cover an empty one, quotes and backslashes that need a second escaping, raw
    // control characters, and a long one with 1 << 20, that is 1048576, filler characters. The
    // surrogate rows matter because the payload's ends touch the script's own text, where quoting
    // in pieces could treat a half differently from quoting the whole.
    const struct {
        QString id;
        bool ok;
        QString payloadJson;
    } cases[] = {
        {"7", true, "\"ok\""},
        {"", false, ""},
        {"a\"b\\c", true, "{\"id\":3,\"result\":{\"v\":\"x\\/y\"}}"},
        {"i", false, "\"say \\\"hi\\\"\\n\\\\\"\t\u0001/</script>"},
        {"\u65e5", true, QStringLiteral("\"\u65e5\U0001F600\"") + QString(1 << 20, u'x')},
        // Surrogates at the payload's ends: a pair's halves apart, and lone ones.
        {"s", true, QString(low) + QStringLiteral("mid") + high},
        {"p", true, QString(high) + low},
    };
    for (const auto& c : cases)
        for (const int contextId : {0, 9}) {
            // The script quoted whole, as a JSON string.
            const QString expected =
                QStringLiteral(
                    R"({"id":55,"sessionId":"S1","method":"Runtime.evaluate","params":{"expression":)") +
                JsonQuote(BridgeAnswerScript(c.id, c.ok, c.payloadJson)) +
                (contextId ? QStringLiteral(",\"contextId\":9") : QString()) + QStringLiteral("}}");
            // The two-step way is held to the same expected text, which also shows that a context
            // of 0 means none: the contextId member is then left out.
            EXPECT_TRUE(BridgeAnswerRequest(55, "S1", BridgeAnswerScript(c.id, c.ok, c.payloadJson),
                                            contextId) == expected);
            // Comparing inside EXPECT_TRUE keeps the million-character payload out of the failure
            // output; the id and the context are enough to find the row.
            EXPECT_TRUE(BridgeAnswerMessage(55, "S1", c.id, c.ok, c.payloadJson, contextId) == expected)
                << c.id.toStdString() << " " << contextId;
        }
}
