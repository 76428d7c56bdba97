// The memo's line form: short lines as they are, long ones shortened with their length.
#include "core/MemoLines.h"

#include <gtest/gtest.h>

TEST(MemoLine, ALongLineKeepsItsHeadAndSaysItsLength) {
    const QString exact(kMemoLineChars, QLatin1Char('a'));
    EXPECT_EQ(MemoLine(QString()), QString());
    EXPECT_EQ(MemoLine(QStringLiteral("[binding] {}")), QStringLiteral("[binding] {}"));
    EXPECT_EQ(MemoLine(exact), exact);
    const QString longer = exact + QStringLiteral("bc");
    EXPECT_EQ(MemoLine(longer), exact + QStringLiteral("... (%1 characters)").arg(kMemoLineChars + 2));
}
