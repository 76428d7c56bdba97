// Time of HtmlToText per input: tags left without their ">" or closing tag (which once cost time
// in the square of the text's length), character references and line breaks by the million
// (which once cost the same through QString::replace), and a large page of the kind a filing's
// archive holds; then the page text's line breaks made CR LF, as each page load does. Each case
// runs a few times; the table shows the fastest and the slowest run. Run it at two sizes: a
// linear pass takes four times as long on four times the text.
//
//   html_to_text           every case at 1 MiB (the page at about 8 MiB)
//   html_to_text 4194304   every case at about this many characters
#include "filings/HtmlToText.h"
#include "platform/text/Replacing.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

QString Repeated(const char* unit, qsizetype chars) {
    const QString u = QString::fromUtf8(unit);
    return u.repeated(std::max<qsizetype>(1, chars / u.size()));
}

// A filing's main document as it comes: a style sheet, a script, headings, paragraphs with
// inline tags and references, long tables, line breaks, comments, Japanese text.
QString Page(qsizetype chars) {
    QString html = QStringLiteral(
        "<!DOCTYPE html>\r\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>有価証券報告書</title>\r\n"
        "<style type=\"text/css\">\r\n  p { margin: 0 } td { border: 1px solid #000 }\r\n</style>\r\n"
        "<script type=\"text/javascript\">\r\n  function f(a, b) { return a < b && b > 0; }\r\n</script>\r\n"
        "</head><body>\r\n");
    int section = 0;
    while (html.size() < chars) {
        ++section;
        html += QStringLiteral("<h2 class=\"smt_head\">第%1　事業の状況</h2>\r\n<!-- section %1 -->\r\n")
                    .arg(section);
        for (int p = 0; p < 8; ++p) {
            html +=
                QStringLiteral("<p class=\"smt_text\">　当社グループは、<span style=\"font-weight:bold\">"
                               "経営方針</span>&amp;経営環境&nbsp;及び対処すべき課題等について&lt;注記&gt;"
                               "、以下のとおりであります。<br/>&quot;A&quot; &#39;B&#39;</p>\r\n");
        }
        html += QStringLiteral("<table class=\"smt_tbl\"><thead><tr><th>区分</th><th>金額（百万円）</th></tr>"
                               "</thead><tbody>\r\n");
        for (int r = 0; r < 40; ++r) {
            html += QStringLiteral(
                        "  <tr><td><p>売上高 %1</p></td><td style=\"text-align:right\">"
                        "<ix:nonFraction name=\"jppfs_cor:NetSales\" decimals=\"-6\">%2</ix:nonFraction>"
                        "</td></tr>\r\n")
                        .arg(r)
                        .arg(123456 + r * 7);
        }
        html += QStringLiteral("</tbody></table>\r\n<hr>\r\n");
    }
    return html + QStringLiteral("</body></html>\r\n");
}

struct Case {
    const char* name;
    std::function<QString(qsizetype)> make;
    std::function<QString(const QString&)> run = HtmlToText;
};

} // namespace

int main(int argc, char** argv) {
    const qsizetype chars = argc > 1 ? std::atoll(argv[1]) : qsizetype(1) << 20;
    const std::vector<Case> cases = {
        {"\"<a \" repeated", [](qsizetype n) { return Repeated("<a ", n); }},
        {"\"<script\" repeated", [](qsizetype n) { return Repeated("<script", n); }},
        {"\"<style\" repeated", [](qsizetype n) { return Repeated("<style", n); }},
        {"\"<script>\" repeated (no closing tag)", [](qsizetype n) { return Repeated("<script>", n); }},
        {"\"<style>x\" repeated (no closing tag)", [](qsizetype n) { return Repeated("<style>x", n); }},
        {"text, then one \"<\"", [](qsizetype n) { return Repeated("text ", n) + QStringLiteral("<"); }},
        {"\"&nbsp;\" repeated", [](qsizetype n) { return Repeated("&nbsp;", n); }},
        {"\"&amp;lt;\" repeated", [](qsizetype n) { return Repeated("&amp;lt;", n); }},
        {"six references and text, repeated",
         [](qsizetype n) { return Repeated("&amp;x&nbsp;&lt;&gt;&quot;&#39;&AMP;amp;", n); }},
        {"\"a\\r\\n\" repeated", [](qsizetype n) { return Repeated("a\r\n", n); }},
        {"\"<br>\\n\" repeated", [](qsizetype n) { return Repeated("<br>\n", n); }},
        {"a filing's page", [](qsizetype n) { return Page(n * 8); }},
        {"page text: \"a\\n\" to CR LF", [](qsizetype n) { return Repeated("a\n", n); },
         plat::CrLfLineBreaks},
        {"page text: \"\\r\\r\\n\" to CR LF", [](qsizetype n) { return Repeated("\r\r\n", n); },
         plat::CrLfLineBreaks},
    };
    constexpr int kRuns = 5;
    std::printf("%-40s %12s %12s %12s %12s\n", "input", "characters", "fastest ms", "slowest ms",
                "MB/s UTF-16");
    for (const Case& c : cases) {
        const QString html = c.make(chars);
        std::vector<double> ms;
        qsizetype out = 0;
        for (int i = 0; i < kRuns; ++i) {
            const auto start = std::chrono::steady_clock::now();
            out = c.run(html).size();
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-40s %12lld %12.2f %12.2f %12.1f\n", c.name, static_cast<long long>(html.size()),
                    ms.front(), ms.back(), html.size() * 2 / 1e6 / (ms.front() / 1000));
        (void)out;
    }
    return 0;
}
