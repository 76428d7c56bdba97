// The one-pass replacements give what the replacements of QString gave, step by step.
#include "platform/text/Replacing.h"
#include "tests/support/LineBreakRules.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Texts of up to 24 characters drawn from a few, so that matches touch, overlap and repeat.
QString RandomText(std::mt19937& random, QStringView alphabet) {
    QString text;
    const auto size = std::uniform_int_distribution<int>(0, 24)(random);
    // The upper bound is inclusive, hence the - 1; the alphabet must not be empty. The size above
    // can be 0, so empty texts are drawn as well.
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    for (int i = 0; i < size; ++i)
        text += alphabet[pick(random)];
    return text;
}

using line_rules::BlanksByReplace;
using line_rules::CrLfByReplace;

TEST(Replaced, GivesWhatQStringReplaceGives) {
    // A fixed seed gives the same sequence of draws on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const QString text = RandomText(random, u"ab\r\n");
        // Cut to at most 3 characters from the same alphabet as the text, so matches are frequent;
        // an empty search text also occurs.
        const QString before = RandomText(random, u"ab\r\n").left(3);
        const QString after = RandomText(random, u"abc").left(4);
        // QString::replace changes its object, so it works on a copy and the text stays intact for
        // the message.
        EXPECT_EQ(plat::Replaced(text, before, after), QString(text).replace(before, after))
            << text.toStdString() << " / " << before.toStdString() << " / " << after.toStdString();
    }
}

// Matches are taken from the left without overlap, and inserted text is not searched again: "aaa"
// with "aa" to "aaa" gives "aaa" plus the last "a". An empty search text matches before each
// character and at the end, so "ab" becomes "xaxbx".
TEST(Replaced, EdgeCases) {
    const struct {
        QString text, before, after, result;
    } cases[] = {
        {"aaaa", "aa", "b", "bb"}, {"aaa", "aa", "aaa", "aaaa"},
        {"abab", "ab", "", ""},    {"xaay", "a", "aa", "xaaaay"},
        {"", "a", "b", ""},        {"ab", "", "x", "xaxbx"},
        {"", "", "x", "x"},        {"aAa", "a", "b", "bAb"}, // case counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::Replaced(c.text, c.before, c.after), c.result) << c.text.toStdString();
}

TEST(LineBreaks, GiveWhatTheStepByStepReplacementsGave) {
    const QString edges[] = {
        "", "a", "\r", "\n", "\r\n", "\n\r", "\r\r\n", "\r\n\n", "\r\r", "a\rb\nc\r\nd\r", "\n\n\r\r\n\r"};
    for (const QString& text : edges) {
        EXPECT_EQ(plat::CrLfLineBreaks(text), CrLfByReplace(text)) << text.toStdString();
        EXPECT_EQ(plat::LineBreaksAsBlanks(text), BlanksByReplace(text)) << text.toStdString();
    }
    // Fixed results, independent of the step-by-step versions. "\r\r\n" is two breaks, a lone CR
    // and a CRLF pair, so it becomes two CRLFs here and two blanks below; "\n\r" is two breaks as
    // well.
    EXPECT_EQ(plat::CrLfLineBreaks(QStringLiteral("a\r\r\nb\rc\n")), QStringLiteral("a\r\n\r\nb\r\nc\r\n"));
    EXPECT_EQ(plat::LineBreaksAsBlanks(QStringLiteral("a\r\r\nb\n\rc")), QStringLiteral("a  b  c"));
    std::mt19937 random(11);
    for (int i = 0; i < 20000; ++i) {
        // With one letter beside CR and LF, most texts are dense runs of breaks, where pairing
        // goes wrong most easily.
        const QString text = RandomText(random, u"a\r\n");
        EXPECT_EQ(plat::CrLfLineBreaks(text), CrLfByReplace(text)) << text.toStdString();
        EXPECT_EQ(plat::LineBreaksAsBlanks(text), BlanksByReplace(text)) << text.toStdString();
    }
}

} // namespace
