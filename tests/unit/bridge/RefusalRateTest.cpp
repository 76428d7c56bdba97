// How many refused calls of an origin reach the log, and the counts of those left out.
#include "bridge/RefusalRate.h"

#include <gtest/gtest.h>

namespace {

const QString kA = QStringLiteral("https://a.example");
const QString kB = QStringLiteral("https://b.example");

} // namespace

TEST(RefusalRate, TheFirstFewEachThenOneASecondWithTheCountLeftOut) {
    RefusalRate rate;
    const struct {
        qint64 at;
        const QString& origin;
        bool write;
        int unlogged;
    } steps[] = {
        {0, kA, true, 0},
        {0, kA, true, 0},
        {1, kA, true, 0},
        {1, kA, true, 0},
        {2, kA, true, 0},
        {3, kA, false, 0},
        {500, kA, false, 0},
        // Another origin has its own few.
        {600, kB, true, 0},
        {999, kA, false, 0},
        {1002, kA, true, 3},
        {1500, kA, false, 0},
        {2002, kA, true, 1},
        {9000, kA, true, 0},
    };
    for (const auto& s : steps) {
        const RefusalRate::Verdict v = rate.Note(s.origin, s.at);
        EXPECT_EQ(v.write, s.write) << s.at;
        EXPECT_EQ(v.unlogged, s.unlogged) << s.at;
    }
}

TEST(RefusalRate, CountsLeftOutAreDueOnceTheirSecondIsOver) {
    RefusalRate rate;
    for (int i = 0; i < RefusalRate::kInFull; ++i)
        rate.Note(kA, 100);
    EXPECT_EQ(rate.MsUntilDue(100), -1);
    rate.Note(kA, 200);
    rate.Note(kA, 300);
    EXPECT_EQ(rate.MsUntilDue(300), 800);
    EXPECT_TRUE(rate.Due(1099).empty());
    const auto due = rate.Due(1100);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0], std::make_pair(kA, 2));
    EXPECT_EQ(rate.MsUntilDue(1100), -1);
    // The count went out: the next line a second later carries none.
    EXPECT_FALSE(rate.Note(kA, 1200).write);
    EXPECT_EQ(rate.Note(kA, 2100).unlogged, 1);
}

TEST(RefusalRate, QuietOriginsAreForgottenOnceTheTableIsFull) {
    RefusalRate rate;
    for (int i = 0; i < RefusalRate::kInFull; ++i)
        rate.Note(kA, 0);
    for (int i = 0; i < RefusalRate::kOriginsKept; ++i)
        rate.Note(QStringLiteral("https://o%1.example").arg(i), 2000);
    // Forgotten: its few again, two in the same millisecond (remembered, the second would wait).
    EXPECT_TRUE(rate.Note(kA, 3000).write);
    EXPECT_TRUE(rate.Note(kA, 3000).write);
}
