// Templates and the menu page: encodings, line ends, tags, escaping and the menu entries.
#include "generator/TemplateText.h"
#include "platform/text/Exception.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

TEST(TemplateText, KeepsTheEncodingAndItsMarkAndEndsEveryLineWithCrLf) {
    testsupport::TempDir dir;
    // One bare LF, one bare CR and no line end after "end": reading has to turn both into CR LF
    // and add the missing last one.
    const QString text = QString::fromUtf8("一覧\n<#DBName1>\rend");
    const struct {
        plat::TextEncoding encoding;
        QByteArray mark;
    } cases[] = {{plat::TextEncoding::Utf8, "\xEF\xBB\xBF"},
                 {plat::TextEncoding::Utf16LE, "\xFF\xFE"},
                 {plat::TextEncoding::Utf16BE, "\xFE\xFF"}};
    for (const auto& c : cases) {
        dir.write("t.html", plat::Encode(text, c.encoding, true));
        const TemplateText read = ReadTemplateFile(dir.file("t.html"));
        EXPECT_EQ(read.text, QString::fromUtf8("一覧\r\n<#DBName1>\r\nend\r\n"));
        EXPECT_EQ(read.encoding, c.encoding);
        WriteTemplateFile(dir.file("t.html"), read);
        // The text is encoded here without a mark and the expected mark put in front by hand, so a
        // missing, doubled or wrong mark shows up as a byte difference.
        EXPECT_EQ(dir.read("t.html"), c.mark + plat::Encode(read.text, c.encoding, false));
    }
    // Without a mark: the system code page, written back without one.
    dir.write("plain.html", "a\nb");
    const TemplateText plain = ReadTemplateFile(dir.file("plain.html"));
    EXPECT_EQ(plain.encoding, plat::TextEncoding::System);
    WriteTemplateFile(dir.file("plain.html"), plain);
    EXPECT_EQ(dir.read("plain.html"), "a\r\nb\r\n");

    EXPECT_THROW(ReadTemplateFile(dir.file("missing.html")), plat::Exception);
    EXPECT_THROW(WriteTemplateFile(dir.file("no/such/folder.html"), plain), plat::Exception);
}

TEST(TemplateText, TagsInOrderAndEveryOccurrence) {
    const TagList tags = {{"<#A>", "x<#B>"}, {"<#B>", "y"}};
    // Tags are replaced one after the other in list order, each over the whole text. <#A> first
    // becomes x<#B>, and the pass for <#B> then turns that into xy. Names are case-sensitive, so
    // <#a> stays.
    EXPECT_EQ(ReplaceTags("<#A>|<#B>|<#a>|<#A>", tags), "xy|y|<#a>|xy");
}

TEST(TemplateText, HtmlEscapeCoversMarkupAndQuotes) {
    EXPECT_EQ(HtmlEscape("<script>alert('x')</script> & \"q\" 顧客"),
              QString::fromUtf8("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot; 顧客"));
}

TEST(TemplateText, MenuEntriesStandBelowEveryMarkerNewestFirst) {
    const QString link = "\t\t\t\t<li><a href=\"<#GlobalValue_BaseURL>webdb?-fmt=index.html&-tok_fmt1=";
    const QString card = MenuEntryText("card", "item", QString::fromUtf8("商品管理"));
    // A "card" gives two entries, item.html and itemlist.html, joined by a bare LF with none after
    // the last; a "list" gives only the list page.
    EXPECT_EQ(card, link + QString::fromUtf8("item.html\">商品管理</a></li>\n") + link +
                        QString::fromUtf8("itemlist.html\">商品管理(一覧)</a></li>"));
    const QString list = MenuEntryText("list", "sales", "S");
    EXPECT_EQ(list, link + "saleslist.html\">S</a></li>");

    const QString menu = "<ul>\r\n\t\t\t\t<!-- MENU_ADD -->\r\n</ul>\r\n\t\t\t\t<!-- MENU_ADD -->\r\n";
    const QString once = AddMenuEntries(menu, list);
    // The new text goes between the marker and its line end: a bare LF and the entry follow the
    // marker, and the CR LF that stood after the marker now ends the entry.
    EXPECT_EQ(once, "<ul>\r\n\t\t\t\t<!-- MENU_ADD -->\n" + list +
                        "\r\n</ul>\r\n\t\t\t\t<!-- MENU_ADD -->\n" + list + "\r\n");
    const QString twice = AddMenuEntries(once, card);
    // The second call inserts directly below the marker again, which pushes the earlier entry
    // down.
    EXPECT_TRUE(twice.startsWith("<ul>\r\n\t\t\t\t<!-- MENU_ADD -->\n" + card + "\n" + list));

    // The marker counts only with its four tabs and in upper case; with three tabs, spaces or
    // lower case the menu comes back unchanged.
    for (const QString& other : {QString("\t\t\t<!-- MENU_ADD -->"), QString("    <!-- MENU_ADD -->"),
                                 QString("\t\t\t\t<!-- menu_add -->")})
        EXPECT_EQ(AddMenuEntries(other, list), other);
}
