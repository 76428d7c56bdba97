#include "scripts/SqlScriptText.h"

#include <gtest/gtest.h>

namespace {

const QString kSep = QStringLiteral("/*------------------------------*/");

TEST(SqlScriptText, HashRunsBecomeSeparatorsThirtyAtATime) {
    const QString h30(30, u'#');
    EXPECT_EQ(ReplaceHashSeparators("a\n" + h30 + "\nb"), "a\n" + kSep + "\nb");
    // Forty: the separator and ten "#" that stay in the next piece.
    EXPECT_EQ(ReplaceHashSeparators(QString(40, u'#')), kSep + QString(10, u'#'));
    EXPECT_EQ(ReplaceHashSeparators(QString(60, u'#')), kSep + kSep);
    EXPECT_EQ(ReplaceHashSeparators(QString(29, u'#')), QString(29, u'#'));
}

TEST(SqlScriptText, PiecesSplitExactlyAtTheSeparator) {
    EXPECT_EQ(SplitSqlPieces("a" + kSep + "b" + kSep + "c"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(SplitSqlPieces(kSep + "a" + kSep), QStringList({"", "a", ""}));
    EXPECT_EQ(SplitSqlPieces("select 1"), QStringList{"select 1"});
    EXPECT_TRUE(SplitSqlPieces("").isEmpty());
    // 29 or 31 dashes are ordinary comments; a separator inside quotes still splits.
    const QString d29 = "/*" + QString(29, u'-') + "*/", d31 = "/*" + QString(31, u'-') + "*/";
    EXPECT_EQ(SplitSqlPieces("a" + d29 + "b" + d31 + "c").size(), 1);
    EXPECT_EQ(SplitSqlPieces("select '" + kSep + "'").size(), 2);
}

TEST(SqlScriptText, PrefixesCompareAsciiLettersInLowerCase) {
    EXPECT_TRUE(HasSqlPrefix("SELECT 1", QLatin1StringView("select")));
    EXPECT_TRUE(HasSqlPrefix("Select", QLatin1StringView("select")));
    EXPECT_TRUE(HasSqlPrefix("NotExec_x", QLatin1StringView("notexec_")));
    EXPECT_TRUE(HasSqlPrefix("EXIT;", QLatin1StringView("exit")));
    EXPECT_FALSE(HasSqlPrefix("selec", QLatin1StringView("select")));
    EXPECT_FALSE(HasSqlPrefix("(select 1)", QLatin1StringView("select")));
    // Only ASCII letters fold: a long s is no "s".
    EXPECT_FALSE(HasSqlPrefix(QString(QChar(0x017F)) + "elect", QLatin1StringView("select")));
}

TEST(SqlScriptText, GuardedExpansionKeepsPercentSigns) {
    const QString wide(QChar(0xFF05));
    auto value = [&](const QString& name) { return name == "tok_a" ? QString("1" + wide + "%") : QString(); };
    EXPECT_EQ(ExpandSqlTags("like 'a%' <#tok_a> " + wide + " <#tok_none>.", value), "like 'a%' 1%% % .\r\n");
    // Values are inserted as they are: a tag inside one is left for a second expansion.
    EXPECT_EQ(ExpandSqlTags("<#tok_b>", [](const QString&) { return QStringLiteral("<#tok_c>"); }),
              "<#tok_c>\r\n");
}

} // namespace
