// The command text: its admission, its pairs and the order in which commands are chosen.
#include "commands/CommandText.h"
#include "commands/CommandChain.h"

#include <gtest/gtest.h>

namespace {

// What the interpreter does with a text: "-" not admitted, "fallback", or the key that runs.
QString Choice(const QString& text) {
    // The admission and the pairs both work on this copy, not on the caller's text, and admission
    // comes first: "hello=1" ends here with "-" and is never split into pairs.
    const QString copy = CommandTextCopy(text);
    if (AdmissionKeyword(copy).isEmpty())
        return QStringLiteral("-");
    // A null row means that an admitted text selects no command. "SetToken=01" gets this far, but
    // its value is not exactly "1", so the choice is "fallback".
    const ChainRow* row = SelectChainRow(CommandPairs(copy));
    return row ? QString::fromUtf16(row->key) : QStringLiteral("fallback");
}

} // namespace

// The chain's own order decides, not the order in the text: SaveLog1 and LoadFromFile1 give
// LoadFromFile1 whichever stands first. The numbers in the keys are no guide either, since
// execScript008 goes before 005, but 009 before 010, and 012 before 010. A row that is moved in
// the chain changes which command runs for a text that names several.
TEST(CommandText, AdmissionAndPrecedence) {
    const struct {
        const char* text;
        const char* choice;
    } cases[] = {
        {"", "-"},
        {"hello=1", "-"},
        {"savelog1=x", "-"},                  // keywords are matched with case
        {"savelog1=x&tok_value", "SaveLog1"}, // admitted by tok_value; keys ignore case
        {"mytok_valueX=1", "fallback"},       // a keyword inside a longer word admits
        {"a=SaveLog1=x", "fallback"},         // a keyword inside a value admits, selects nothing
        {" SaveLog1=x", "fallback"},          // names are not trimmed
        {"SaveLog1=&SaveLog1=x", "fallback"}, // the first line of a name wins, even empty
        {"SaveLog1=a&LoadFromFile1=b", "LoadFromFile1"},
        {"LoadFromFile1=b&SaveLog1=a", "LoadFromFile1"},
        {"execScript005=1|2&execScript008=1|2", "execScript008"},
        {"execScript010=1&execScript009=1", "execScript009"},
        {"execScript009=1&execScript010=1", "execScript009"},
        {"execScript006=1&execScript005=1|2", "execScript006"},
        {"execScript012=1&execScript011=1", "execScript011"},
        {"execScript010=1&execScript012=1", "execScript012"},
        {"SaveLog1=x&execScript009=1", "SaveLog1"},
        {"execScript006=1&CDP_InsertText=a", "execScript006"},
        {"CDP_KeyEvent=a&CDP_MouseClick=1|2&CDP_InsertText=t", "CDP_InsertText"},
        {"CDP_KeyEvent=a&CDP_MouseClick=1|2", "CDP_MouseClick"},
        {"Clipboard1SetText=a&CDP_KeyEvent=k", "CDP_KeyEvent"},
        {"Clipboard1SetText=a&Browser2Close=1", "Browser2Close"},
        {"execScript=b&Clipboard1SetText=a", "Clipboard1SetText"},
        {"ExecTimerScriptFile1=1&execScript=b", "execScript"},
        {"SetToken=1&ExecTimerScriptFile1=1", "ExecTimerScriptFile1"},
        {"SetToken=1&execScript=x.js", "execScript"},
        {"execSQLFile=a.sql&SetToken=1", "SetToken"},
        {"SetToken=1", "SetToken"},
        {"SetToken=01", "fallback"},
        {"SetToken= 1", "fallback"},
        {"SetToken=1 ", "fallback"},
        {"SetToken=2&execSQLFile=a.sql", "execSQLFile"},
        {"cmd=execSQL&execSQLFile=a.sql", "execSQLFile"},
        {"cmd=execSQL", "fallback"},
        {"execScript009=0", "execScript009"}, // any non-empty value selects
        {"execScript009= ", "execScript009"},
        {"execScript009=", "fallback"},
        {"x=1\ntok_value&SaveLog1=v", "SaveLog1"},
        {"SaveLog1=v\rtok_value", "SaveLog1"},
        {"Browser2Close=yes", "Browser2Close"},
    };
    // The streamed text names the failing case, and EXPECT lets the remaining cases run.
    for (const auto& c : cases)
        EXPECT_EQ(Choice(QString::fromUtf8(c.text)), QString::fromUtf8(c.choice)) << c.text;
}

// The result is the first keyword of the search list that occurs in the text, not the leftmost
// one: "SaveLog1=x&cmd=y" gives "cmd=".
TEST(CommandText, KeywordsAreSearchedInTheirOwnOrder) {
    EXPECT_EQ(AdmissionKeyword("SaveLog1=x&cmd=y"), "cmd=");
    EXPECT_EQ(AdmissionKeyword("execScript=a&execScript010=1"), "execScript010=");
    EXPECT_EQ(AdmissionKeyword("x=tok_value"), "tok_value");
    // A keyword includes its equals sign, so a blank before the sign leaves nothing to find and
    // the text is not admitted.
    EXPECT_EQ(AdmissionKeyword("execScript =a"), "");
}

// CR LF counts as one break and leaves no empty entry between "b=2" and "c=3", while "&&" does
// leave one.
TEST(CommandText, PairsAndValues) {
    const QStringList pairs = CommandPairs("a=1&&b=2\r\nc=3\rd=4\ne=x=y&f");
    EXPECT_EQ(pairs, QStringList({"a=1", "", "b=2", "c=3", "d=4", "e=x=y", "f"}));
    // The lookup ignores case, and the value runs from the first equals sign to the end, so later
    // signs belong to it.
    EXPECT_EQ(CommandValue(pairs, "E"), "x=y");
    // A pair without an equals sign and a name that is absent both give an empty value; a caller
    // cannot tell them apart.
    EXPECT_EQ(CommandValue(pairs, "f"), "");
    EXPECT_EQ(CommandValue(pairs, "g"), "");
    EXPECT_EQ(PairName("e=x=y"), "e");
    EXPECT_EQ(PairValue("e=x=y"), "x=y");
    EXPECT_EQ(PairName("f"), "");
    EXPECT_EQ(PairValue("f"), "");
}

TEST(CommandText, BreakCodesOfEachRow) {
    // The row is looked up by its key and not through SelectChainRow, so each break rule is tested
    // whatever the precedence. A misspelt key gives "no row", which matches none of the expected
    // values.
    const auto valueOf = [](const char* key, const QString& text) {
        const QStringList pairs = CommandPairs(text);
        for (const ChainRow& row : CommandChain())
            if (QString::fromUtf16(row.key) == QLatin1String(key))
                return RowValue(row, pairs);
        return QStringLiteral("no row");
    };
    // Which code becomes CR LF depends on the row: "<br>" for execScript007 and CDP_KeyEvent,
    // "[br]" for Clipboard1SetText, neither for SaveLog1 and execScript. Upper-case codes stay as
    // text.
    EXPECT_EQ(valueOf("execScript007", "execScript007=a<br>b<BR>c[br]"), "a\r\nb<BR>c[br]");
    EXPECT_EQ(valueOf("CDP_KeyEvent", "CDP_KeyEvent=<br>"), "\r\n");
    EXPECT_EQ(valueOf("Clipboard1SetText", "Clipboard1SetText=a[br]b[br][br]c<br>"), "a\r\nb\r\n\r\nc<br>");
    EXPECT_EQ(valueOf("Clipboard1SetText", "Clipboard1SetText=[[br]][BR][br"), "[\r\n][BR][br");
    EXPECT_EQ(valueOf("SaveLog1", "SaveLog1=a<br>b"), "a<br>b");
    EXPECT_EQ(valueOf("execScript", "execScript=a<br>[br]"), "a<br>[br]");
}

// The outcome depends on the locale of the run, as a code page that lacks these characters could
// not carry them through.
TEST(CommandText, OnceThroughTheSystemCodePage) {
    // UTF-8 here: Japanese text comes through unchanged.
    EXPECT_EQ(CommandTextCopy(QStringLiteral("SaveLog1=日本語テキスト")),
              QStringLiteral("SaveLog1=日本語テキスト"));
}
