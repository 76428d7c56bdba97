// HTML to text as a table of inputs and outputs.
#include "filings/HtmlToText.h"
#include "tests/support/HtmlToTextRules.h"
#include "tests/support/QtPrinters.h"

#include "platform/text/Exception.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <thread>

namespace {

// Holds HtmlToText to its exact output in four ways. A table fixes the result for small inputs,
// most of them about one rule, and a seeded run of random texts compares the function with a
// second implementation, HtmlToTextByRules, so that combinations the table does not list are
// covered too. Two further tests take what neither of these reaches: the exception for text that
// is not valid UTF-16, and the running time on about a mebibyte of unclosed tags. The tests share
// no state and can run in any order.
TEST(HtmlToTextTest, Table) {
    const struct {
        const char* what;
        QString html;
        // The whole expected output, compared exactly: a space or line break too many at either
        // end fails the row as much as a wrong letter does.
        QString text;
    } cases[] = {
        {"empty", QString(), QString()},
        {"tags and white space only", QStringLiteral(" <p> </p>\r\n<div>\t</div> "), QString()},
        {"closing p keeps one indenting space", QStringLiteral("<p>a</p>\n  <p>b</p>"),
         QStringLiteral("a\n b")},
        {"br with an attribute is no break", QStringLiteral("x<br class=\"c\">y"), QStringLiteral("xy")},
        {"bare br and hr forms", QStringLiteral("x<br/>y<BR >z< hr />w"), QStringLiteral("x\ny\nz\nw")},
        {"blank before > of a closing p", QStringLiteral("a</p >b"), QStringLiteral("ab")},
        {"upper-case closing P", QStringLiteral("a</P>b"), QStringLiteral("a\nb")},
        {"h7 is no block", QStringLiteral("a<h7>b</h7>c"), QStringLiteral("abc")},
        {"closing h6 and blanks after </", QStringLiteral("a</ h6>b"), QStringLiteral("a\nb")},
        {"table cells", QStringLiteral("<table><tr><td>1</td><td>2</td></tr></table>"),
         QStringLiteral("1\n2")},
        {"script with a type",
         QStringLiteral("<script type=\"text/javascript\">var a = 1 < 2;</script>after"),
         QStringLiteral("after")},
        {"script across lines, any case", QStringLiteral("<SCRIPT>\nx()\n</Script>y"), QStringLiteral("y")},
        {"unclosed script keeps its code", QStringLiteral("<script>code();"), QStringLiteral("code();")},
        {"style element", QStringLiteral("<style>p{color:red}</style>text"), QStringLiteral("text")},
        {"comment", QStringLiteral("a<!-- note\n -->b"), QStringLiteral("ab")},
        {"escaped markup stays text", QStringLiteral("&lt;b&gt;bold&lt;/b&gt;"),
         QStringLiteral("<b>bold</b>")},
        {"double escape decoded twice", QStringLiteral("&amp;lt;b&amp;gt;"), QStringLiteral("<b>")},
        {"&amp;amp; once", QStringLiteral("&amp;amp;"), QStringLiteral("&amp;")},
        {"&amp;nbsp; stays", QStringLiteral("&amp;nbsp;"), QStringLiteral("&nbsp;")},
        {"references in any case", QStringLiteral("a&NBSP;b&Amp;c&QUOT;d"), QStringLiteral("a b&c\"d")},
        {"&#39; only", QStringLiteral("&#39;&#x27;&#8217;&copy;"), QStringLiteral("'&#x27;&#8217;&copy;")},
        // As when each kind was replaced in the whole text in turn, "&nbsp;" first, "&amp;" second.
        {"&amp; then each reference", QStringLiteral("1&amp;gt;2&amp;quot;3&amp;#39;4&amp;AMP;5&amp;NbSp;"),
         QStringLiteral("1>2\"3'4&AMP;5&NbSp;")},
        {"&amp;amp;lt; once", QStringLiteral("&amp;amp;lt;"), QStringLiteral("&amp;lt;")},
        {"& before a reference", QStringLiteral("&&amp;&&lt;&amp;&lt;"), QStringLiteral("&&&<&<")},
        {"&amp;&amp;lt;", QStringLiteral("&amp;&amp;lt;"), QStringLiteral("&<")},
        {"an unfinished reference at the end", QStringLiteral("a&amp;l&amp;&lt"), QStringLiteral("a&l&&lt")},
        {"the long s in &nbsp;", QStringLiteral("a&nb\u017Fp;b&amp;nb\u017Fp;"),
         QStringLiteral("a b&nb\u017Fp;")},
        {"a reference made by removing a tag", QStringLiteral("&a<b>mp;&l<i>t;"), QStringLiteral("&<")},
        {"a lone < eats up to the next >", QStringLiteral("a < b and c > d"), QStringLiteral("a d")},
        {"<> stays", QStringLiteral("a<>b"), QStringLiteral("a<>b")},
        {"ideographic spaces around a title", QStringLiteral("\u3000\u3000表題\u3000"),
         QStringLiteral("表題")},
        {"no-break space between words", QStringLiteral("a\u00A0b"), QStringLiteral("a b")},
        {"CR LF becomes space and LF", QStringLiteral("one\r\ntwo"), QStringLiteral("one \ntwo")},
        {"three br give one break", QStringLiteral("one<br><br><br>two"), QStringLiteral("one\ntwo")},
        {"vertical tab stays", QStringLiteral("a\vb"), QStringLiteral("a\vb")},
        {"tabs and form feeds join", QStringLiteral("a\t\t\f b"), QStringLiteral("a b")},
        {"white space between breaks shrinks", QStringLiteral("a \n \t\n\n b"), QStringLiteral("a \n b")},
        {"inline tags join their text", QStringLiteral("<b>有価</b><span>証券</span>"),
         QStringLiteral("有価証券")},
        {"list items and headings", QStringLiteral("<h1>題</h1><ul><li>一</li><li>二</li></ul>"),
         QStringLiteral("題\n一\n二")},
        // Scripts and styles: to the first ">" after the name, then to the first closing tag.
        {"two scripts, each to its first closing tag",
         QStringLiteral("a<script>1</script>b<script>2</script>c"), QStringLiteral("a\nb\nc")},
        {"a script inside a script ends at the first closing tag",
         QStringLiteral("<script>x<script>y</script>z</script>w"), QStringLiteral("zw")},
        {"the name may run on (scriptx)", QStringLiteral("<scriptx>1</script>2"), QStringLiteral("2")},
        {"the first > ends the opening tag", QStringLiteral("<script a=\">\">x</script>y"),
         QStringLiteral("y")},
        {"closing tag with a blank before > is no end", QStringLiteral("<script>x</script >y"),
         QStringLiteral("xy")},
        {"script name without > keeps its text", QStringLiteral("a<script b</script>c"),
         QStringLiteral("ac")},
        {"unclosed script before a closed one", QStringLiteral("<script>x</scrip><script>y</script>z"),
         QStringLiteral("z")},
        {"a closed script, then unclosed ones", QStringLiteral("<script>1</script>a<script>b<script"),
         QStringLiteral("ab<script")},
        {"mixed-case style, then an unclosed style", QStringLiteral("<StYlE>p{}</sTyLe>a<style>b"),
         QStringLiteral("ab")},
        {"the long s counts as s", QStringLiteral("<\u017Fcript>x</\u017FCRIPT>y<\u017Ftyle>z</style>w"),
         QStringLiteral("y\nw")},
        {"a style inside a script goes with it", QStringLiteral("<script><style></script>a</style>b"),
         QStringLiteral("ab")},
        {"a script closing tag inside a style ends nothing", QStringLiteral("<style>p</script>q</style>r"),
         QStringLiteral("r")},
        {"only tags without their > at the end", QStringLiteral("x<a <a <a "), QStringLiteral("x<a <a <a")},
        // Remaining tags: from "<" to the next ">", at least one character between them.
        {"<< eats from the first <", QStringLiteral("a<<b>c"), QStringLiteral("ac")},
        {"<> then a tag", QStringLiteral("a<><b>c"), QStringLiteral("a<>c")},
        {"a tag across lines", QStringLiteral("a<b\nc=\"d\">e"), QStringLiteral("ae")},
        {"a tag around a surrogate pair", QStringLiteral("a<😀>b"), QStringLiteral("ab")},
        {"a lone < at the end", QStringLiteral("a<b>c<"), QStringLiteral("ac<")},
        {"a lone > stays", QStringLiteral("a>b<i>c"), QStringLiteral("a>bc")},
        {"escaped tags are not removed", QStringLiteral("&lt;script&gt;x&lt;/script&gt;"),
         QStringLiteral("<script>x</script>")},
        {"br with blanks inside and a lone slash", QStringLiteral("a<  br  />b< br / >c<br//>d"),
         QStringLiteral("a\nbcd")},
    };
    // EXPECT lets the rows after a failing one still run, and the row's own words tell which one
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(HtmlToText(c.html), c.text) << c.what;
}

// Texts made of pieces of references, tags and breaks give what the plain pattern form of the
// conversion gives.
TEST(HtmlToTextTest, RandomTextsGiveWhatThePatternsGive) {
    // The ampersand and the reference names also stand as separate pieces, so that a reference can
    // come about by joining: "&", "amp;" and "lt;" in a row make "&amp;lt;", which decodes twice
    // to a bare less-than sign. The single angle brackets make odd tags around other pieces in the
    // same way. No piece holds a surrogate, since a lone one would raise an exception instead of
    // giving a text to compare.
    const QString pieces[] = {"&",      "amp;",   "AmP;",     "nbsp;",    "NB\u017FP;", "lt;", "gt;",
                              "quot;",  "#39;",   ";",        "&amp;",    "&lt;",       "<",   ">",
                              "</p>",   "<br>",   "\r",       "\n",       " ",          "\t",  "a",
                              "\u00A0", "\u3000", "<script>", "</script>"};
    // The fixed seed gives the same texts on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(3);
    // The distribution includes both of its ends, hence the size less one; the size itself would
    // index past the array.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int i = 0; i < 20000; ++i) {
        QString html;
        // The number of pieces is drawn once, when the loop starts. It can be 0, which leaves the
        // text empty, and goes up to 12, which keeps a failing text short enough to read.
        for (int n = std::uniform_int_distribution<int>(0, 12)(random); n > 0; --n)
            html += pieces[pick(random)];
        // ASSERT ends the test at the first difference; with EXPECT one broken rule could print
        // thousands of the 20000 texts.
        ASSERT_EQ(HtmlToText(html), html_rules::HtmlToTextByRules(html)) << html.toStdString();
    }
}

// The script element would be dropped from the output, surrogate and all, but the conversion still
// has to refuse the text: what counts is the input as given, not what is left of it.
TEST(HtmlToTextTest, ALoneSurrogateIsRefusedWhereItStands) {
    // The opening tag takes offsets 0 to 7, so the surrogate stands at 8, the offset in the
    // expected message. 0xDC00 is the second half of a pair, and no first half comes before it.
    const QString html = QStringLiteral("<script>") + QChar(0xDC00) + QStringLiteral("</script>");
    try {
        HtmlToText(html);
        // Reached only when the call returns; without this line a conversion that raises nothing
        // would pass.
        ADD_FAILURE() << "no error";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Text is not valid UTF-16 (a lone surrogate) at offset 8"));
    }
}

// Tags without their end once searched to the end of the text at every "<": 1 MiB of them took
// minutes. The bound is generous; the benchmark (bench/html_to_text) measures the speed.
TEST(HtmlToTextTest, UnclosedTagsOfAMebibyteEndWellWithinABound) {
    // The first three units hold no closing bracket, so a search from any less-than sign finds no
    // end and the text has to come back whole. The last one closes its tags but never the element,
    // so each unit goes as a plain tag and nothing remains.
    const struct {
        QString unit;
        bool removed; // the units are whole tags
    } cases[] = {
        {QStringLiteral("<a "), false},
        {QStringLiteral("<script"), false},
        {QStringLiteral("<style "), false},
        {QStringLiteral("<script>"), true},
    };
    for (const auto& [unit, removed] : cases) {
        SCOPED_TRACE(unit.toStdString());
        // The division rounds down, so the text never exceeds 2^20 characters: a unit of 3 is
        // repeated 349525 times, which gives 1048575, and a unit of 8 is repeated 131072 times,
        // which gives exactly 1048576.
        const QString html = unit.repeated((1 << 20) / unit.size());
        // The promise is shared with the thread, which may outlive this function when the wait
        // below gives up; a promise on the stack would be gone by the time the thread sets its
        // value.
        auto result = std::make_shared<std::promise<QString>>();
        std::future<QString> done = result->get_future();
        // Detached, and with its own copy of the text, for the same reason. A future from
        // std::async would wait in its destructor for the conversion to end, so a slow one would
        // hold up the test instead of failing it.
        std::thread([html, result] { result->set_value(HtmlToText(html)); }).detach();
        // Has to end the test here: get() on a future that is not ready would wait without a
        // bound.
        ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "still converting";
        // The expected text is trimmed because white space at the ends is dropped: a text of "<a "
        // units ends with a space that the result lacks.
        EXPECT_EQ(done.get(), removed ? QString() : html.trimmed());
    }
}

} // namespace
