/*
 * Exercises a token store kept as plain name=value lines: storing, looking up, expanding tags in a
 * text, and an index over the same lines. The store and lookup tests build short lists by hand and
 * compare the list as a whole, so order and leftover lines count as well. Tag expansion runs as a
 * table of cases, with a callback that looks up the tag name in a fixed list. The last test sets
 * the index against the plain search on random lists, so the search is the reference for both hits
 * and misses.
 */
#include "core/Tokens.h"

#include <gtest/gtest.h>
#include <random>

namespace {

QString expand(const QString& text, const QStringList& tokens) {
    return ExpandTags(text, [&](const QString& name) { return TokenValue(tokens, name); });
}

} // namespace

TEST(Tokens, SetTokenKeepsOnlyTokNamesAndLooksUpWithoutCase) {
    QStringList list;
    StoreToken(list, "tok_a", "1");
    StoreToken(list, "TOK_A", "2"); // no "tok_" in the name: ignored
    EXPECT_EQ(TokenValue(list, "TOK_A"), "1");
    // The marker may stand in the middle or at the end of the name, so my_tok_x and Xtok_ are kept
    // and plain is dropped.
    StoreToken(list, "my_tok_x", "v");
    StoreToken(list, "Xtok_", "w");
    StoreToken(list, "plain", "z");
    EXPECT_EQ(list, (QStringList{"tok_a=1", "my_tok_x=v", "Xtok_=w"}));
}

TEST(Tokens, EmptyValueAddsThenDeletes) {
    QStringList list{"other=1"};
    // Storing an empty value depends on what is there: a new name gets the line tok_a=, an
    // existing one loses its line. Two equal calls therefore cancel out.
    StoreToken(list, "tok_a", "");
    EXPECT_EQ(list, (QStringList{"other=1", "tok_a="}));
    StoreToken(list, "tok_a", "");
    EXPECT_EQ(list, (QStringList{"other=1"}));
}

TEST(Tokens, ReplaceInPlaceKeepsOrderAndValuesWithEquals) {
    QStringList list{"tok_a=1", "tok_b=2"};
    StoreToken(list, "TOK_a", "x=y=z"); // found without case, but the name must contain "tok_"
    EXPECT_EQ(list, (QStringList{"tok_a=1", "tok_b=2"}));
    StoreToken(list, "tok_a", "x=y=z");
    EXPECT_EQ(list, (QStringList{"tok_a=x=y=z", "tok_b=2"}));
    EXPECT_EQ(TokenValue(list, "tok_a"), "x=y=z");
}

TEST(Tokens, LookupNeedsTheFullNameFollowedByEquals) {
    // tok_ab comes first on purpose: a search that compared only the prefix would answer 1 for
    // tok_a.
    const QStringList list{"tok_ab=1", "tok_a=2", "tok_a=3", "noequals"};
    EXPECT_EQ(TokenValue(list, "tok_a"), "2"); // first line of that exact name
    EXPECT_EQ(TokenValue(list, "tok"), "");
    EXPECT_EQ(TokenValue(list, "noequals"), "");
}

struct ExpandCase {
    const char* text;
    const char* expected;
};

class TagExpansion : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(TagExpansion, ExpandsAsTheRulesSay) {
    // The value of tok_tag looks like a tag itself and must come out unexpanded, so replaced text
    // is not scanned again. The token tok is there for <#tok-a>, whose name ends at the hyphen.
    const QStringList tokens{"tok_a=1", "tok=T", "tok_tag=<#tok_a>", "tok_nl=l1\nl2"};
    const ExpandCase c = GetParam();
    EXPECT_EQ(expand(QString::fromUtf8(c.text), tokens), QString::fromUtf8(c.expected)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagExpansion,
    ::testing::Values(ExpandCase{"x<#tok_a>y", "x1y"}, ExpandCase{"x<#tok_b>y", "xy"},
                      ExpandCase{"<#tok_a p=1>", "1"}, ExpandCase{"<#tok-a>", "T"},
                      ExpandCase{"<#tok_tag>", "<#tok_a>"}, ExpandCase{"a<#tok_a and the rest", "a1"},
                      ExpandCase{"a < b", "a <b"}, ExpandCase{"a <\n\tb", "a <b"},
                      ExpandCase{"< # tok_a>", "1"}, ExpandCase{"<#  tok_a  >", "1"},
                      ExpandCase{"<#tok_a x=\">\">!", "1!"}, ExpandCase{"<#tok_a x='>'>!", "1!"},
                      ExpandCase{"<#tok_nl>", "l1\nl2"}, ExpandCase{"日本<#tok_a>語", "日本1語"},
                      ExpandCase{"no tags", "no tags"}, ExpandCase{"<", "<"}, ExpandCase{"<#", ""},
                      ExpandCase{"<#>x", "x"}));

// The index answers as the search through the list does, whatever the case, the long s and the
// Kelvin sign (which fold to s and k), surrogates, "=" inside a name or an empty name.
TEST(TokenIndex, FindsWhatTheSearchFinds) {
    // Picks are single UTF-16 units, so a surrogate pair may be split and stray halves may meet to
    // form a new one.
    const QString units = QString::fromUtf16(u"sSkK\u017F\u212A_=\U00010400\U00010428\xD801\xDC00");
    // The fixed seed repeats the same lists on each run, so a failure can be reproduced.
    std::mt19937 random(9);
    std::uniform_int_distribution<qsizetype> pick(0, units.size() - 1);
    const auto text = [&](int most) {
        QString t;
        for (int k = std::uniform_int_distribution<int>(0, most)(random); k > 0; --k)
            t += units[pick(random)];
        return t;
    };
    for (int i = 0; i < 3000; ++i) {
        QStringList tokens;
        for (int n = std::uniform_int_distribution<int>(0, 6)(random); n > 0; --n)
            tokens << text(6);
        const TokenIndex index(tokens);
        for (int n = 0; n < 4; ++n) {
            // Names of at most three units from so small an alphabet hit a line often enough to
            // test both outcomes.
            const QString name = text(3);
            ASSERT_EQ(index.Find(name), FindTokenLine(tokens, name))
                << name.toStdString() << " in " << tokens.join(QLatin1Char('|')).toStdString();
            ASSERT_EQ(index.Value(name), TokenValue(tokens, name));
        }
    }
}
