// HTML to text as a table of inputs and outputs.
#include "filings/HtmlToText.h"
#include "tests/unit/grid/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlToTextTest, Table) {
    const struct {
        const char* what;
        QString html;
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlToText(c.html), c.text) << c.what;
}

} // namespace
