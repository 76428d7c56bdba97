// The queued memo: its lines reach the view once the events in hand are handled, and the view
// then holds exactly what one append per line would have made.
#include "platform/ui/QueuedMemo.h"
#include "platform/events/WindowMessages.h"
#include "tests/support/QtApp.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// One input for both views of the comparison. The limit goes to setMaximumBlockCount, where 0
// means that no line is ever dropped.
struct Case {
    const char* what;
    QStringList lines;
    int limit;
};

} // namespace

TEST(QueuedMemo, HoldsWhatOneAppendPerLineMakes) {
    testsupport::EnsureQtApplication();
    const Case cases[] = {
        {"plain lines", {"a", "b", "c"}, 0},
        {"a line ending in a carriage return", {"a\r", "b", "\nc\r\n", "d"}, 0},
        {"empty lines first, in the middle and last", {"", "", "a", "", "b", ""}, 0},
        {"lines holding their own breaks and separators", {QStringLiteral("x\u2029y"), "p\nq", "r"}, 0},
        {"more lines than the view keeps", {"1", "2", "3", "4", "5", "6", "7"}, 3},
        {"one line over the limit with breaks inside", {"1\n2\n3", "4", "5"}, 2},
    };
    for (const Case& c : cases) {
        for (const bool startEmpty : {true, false}) {
            QPlainTextEdit direct;
            QPlainTextEdit queuedView;
            for (QPlainTextEdit* edit : {&direct, &queuedView}) {
                edit->setMaximumBlockCount(c.limit);
                if (!startEmpty)
                    edit->setPlainText(QStringLiteral("before"));
            }
            // The memo is made once the view holds its limit and starting text, so both edits
            // begin equal.
            plat::QueuedMemo queued(&queuedView);
            for (const QString& line : c.lines) {
                direct.appendPlainText(line);
                queued.Append(line);
            }
            // No events run between the appends and this call, so Text() must count the waiting
            // lines too. The block counts compared next show that it has also brought them into
            // the view.
            EXPECT_EQ(queued.Text(), direct.toPlainText()) << c.what << (startEmpty ? " (empty)" : "");
            EXPECT_EQ(queuedView.blockCount(), direct.blockCount()) << c.what;
        }
    }
}

TEST(QueuedMemo, LinesArriveWithTheEventLoopAndAReplacementDropsTheWaitingOnes) {
    testsupport::EnsureQtApplication();
    QPlainTextEdit view;
    plat::QueuedMemo memo(&view);
    memo.Append(QStringLiteral("first"));
    memo.Append(QStringLiteral("second"));
    // Nothing is laid out while the caller still runs.
    EXPECT_EQ(view.toPlainText(), QString());
    plat::ProcessMessages();
    EXPECT_EQ(view.toPlainText(), QStringLiteral("first\nsecond"));

    memo.Append(QStringLiteral("gone"));
    // The replacement drops "gone", which was still waiting, and turns each CR LF into one break:
    // "err\r\n\r\n" becomes "err" and two empty lines.
    memo.SetText(QStringLiteral("err\r\n\r\n"));
    plat::ProcessMessages();
    EXPECT_EQ(view.toPlainText(), QStringLiteral("err\n\n"));
    memo.Append(QStringLiteral("after"));
    // An appended line opens a line of its own even when the text ends in an empty one, hence
    // three breaks before "after".
    EXPECT_EQ(memo.Text(), QStringLiteral("err\n\n\nafter"));
}
