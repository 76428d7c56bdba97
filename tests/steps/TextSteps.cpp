// The passes over outside text, each run on a text of a given size with callgrind counting
// the instructions of the run alone: every run is one dump of the counts, named
// "CASE@CHARACTERS". Run under valgrind --tool=callgrind by LinearPassesTest.
//   text_steps CHARACTERS...
#include "browser/PageSessionLoad.h"
#include "chat/KeyMasking.h"
#include "commands/CommandText.h"
#include "commands/PageInputText.h"
#include "core/TextFiles.h"
#include "core/TokenList.h"
#include "filings/HtmlToText.h"
#include "platform/text/Replacing.h"
#include "scripts/SqlChatText.h"

#include <QString>
#include <cstdlib>
#include <functional>
#include <memory>
#include <valgrind/callgrind.h>

namespace {

struct Case {
    const char* name;
    const char* unit; // repeated to the size
    std::function<qsizetype(const QString&)> run;
};

const Case kCases[] = {
    {"references", "&nbsp;&amp;lt;&Quot;", [](const QString& t) { return HtmlToText(t).size(); }},
    {"html line breaks", "a\r\n<br>\n", [](const QString& t) { return HtmlToText(t).size(); }},
    {"page text breaks", "a\r\r\n\n", [](const QString& t) { return plat::CrLfLineBreaks(t).size(); }},
    {"reply breaks as blanks", "a\r\n\n",
     [](const QString& t) { return plat::LineBreaksAsBlanks(t).size(); }},
    {"sql chat answer", "#<\n>", [](const QString& t) { return RewriteSqlChatAnswer(t).size(); }},
    {"masked key", "sk-12345",
     [](const QString& t) { return WithoutSecret(t, QStringLiteral("sk-12345")).size(); }},
    {"command pairs", "&", [](const QString& t) { return CommandPairs(t).size(); }},
    {"delimited field", "\n\r\n|",
     [](const QString& t) { return GetDelimitedField(t, QStringLiteral("|"), 1).size(); }},
    {"inserted text", "\r\n***<br>[br]",
     [](const QString& t) { return InsertTextOfValue(t, [](const QString& s) { return s; }).size(); }},
};

// A token list of one line for every 16 characters of the text, each name its own.
TokenList TokensFor(const QString& text) {
    TokenList list;
    list.FTokens = std::make_unique<QStringList>();
    for (qsizetype i = 0; i < text.size() / 16; ++i)
        *list.FTokens << QStringLiteral("tok_%1=v").arg(i);
    return list;
}

const Case kTokenCases[] = {
    {"tags of no token", "<#nope>", [](const QString& t) { return TokensFor(t).ExpandTokens(t).size(); }},
    {"token script", "x", [](const QString& t) { return TokenScript(TokensFor(t).FTokens.get()).size(); }},
};

// One run of the case on a text of the size, its instructions dumped under the case's name.
qsizetype Count(const Case& c, qsizetype chars) {
    const QString unit = QString::fromUtf8(c.unit);
    const QString text = unit.repeated(chars / unit.size());
    const QByteArray name = QByteArray(c.name) + '@' + QByteArray::number(chars);
    CALLGRIND_ZERO_STATS;
    const qsizetype size = c.run(text);
    CALLGRIND_DUMP_STATS_AT(name.constData());
    return size;
}

} // namespace

int main(int argc, char** argv) {
    qsizetype total = 0;
    for (int i = 1; i < argc; ++i) {
        const qsizetype chars = std::atoll(argv[i]);
        for (const Case& c : kCases)
            total += Count(c, chars);
        for (const Case& c : kTokenCases)
            total += Count(c, chars);
    }
    return total >= 0 ? 0 : 1;
}
