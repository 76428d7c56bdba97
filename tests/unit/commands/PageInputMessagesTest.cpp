// The page input commands' DevTools messages as the browser receives them, on a loopback
// DevTools server that answers the mouse press with success or with an error.
#include "tests/support/QtPrinters.h"
#include "tests/support/browser/FakeDevToolsFixture.h"
#include "tests/support/commands/NativesOnBrowser.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <atomic>

namespace {

class PageInputMessages : public testsupport::FakeDevToolsTest {
  protected:
    // The mouse press is answered with success or with an error.
    void Answer(testsupport::WsPeer& peer, const QByteArray& text) override {
        static const QRegularExpression idOf(R"(^\{"id":(\d+),)");
        if (!text.contains("mousePressed"))
            return;
        const QString id = idOf.match(QString::fromUtf8(text)).captured(1);
        peer.SendText(pressFails
                          ? QByteArray("{\"id\":" + id.toUtf8() +
                                       ",\"error\":{\"code\":-32602,\"message\":\"Invalid parameters\"}}")
                          : QByteArray("{\"id\":" + id.toUtf8() + ",\"result\":{}}"));
    }
    void SetUp() override {
        FakeDevToolsTest::SetUp();
        natives = std::make_unique<NativeCommandInterpreter>(
            testsupport::NativeOwnersOn(*owners, *f.window, desktop));
        owners->cdp.StartReaderThread();
        *owners->tokens.FTokens = QStringList{"tok_name=Taro \"T\""};
    }
    void TearDown() override {
        owners->cdp.StopReaderThread();
        FakeDevToolsTest::TearDown();
    }
    std::optional<QString> run(const QString& text) { return natives->ExecuteNative(text); }
    // Every text sent so far has reached the peer: a marker sent after them has.
    void allSent() {
        owners->cdp.SendCDP(QStringLiteral("{\"marker\":1}"));
        ASSERT_TRUE(testsupport::PumpUntil([&] { return sent.count("{\"marker\":1}") == 1; }, 10000));
    }
    // The messages the program sent that carry the part.
    QStringList sentWith(const char* part) const {
        QStringList texts;
        for (const QByteArray& t : sent.texts())
            if (t.contains(part))
                texts << QString::fromUtf8(t);
        return texts;
    }

    std::atomic<bool> pressFails{false};
    plat::desktop::Desktop desktop;
    std::unique_ptr<NativeCommandInterpreter> natives;
};

} // namespace

// Four commands make five messages, because a click sends a press and then a release, each with an
// id of its own.
TEST_F(PageInputMessages, InsertKeyAndClickMessagesTakeConsecutiveIdsOfThePageInputCounter) {
    EXPECT_EQ(run("CDP_InsertText=<***tok_name>[br]x"), std::nullopt);
    // The fields are type, key, code, key code and modifiers; the sixth is ignored. The quote and
    // the backslash would break the JSON if they were not escaped.
    EXPECT_EQ(run("CDP_KeyEvent=keyDown|\"|\\|65|8|extra"), std::nullopt);
    // "$41" is hexadecimal for 65, and modifiers of 0 are left out of the message.
    EXPECT_EQ(run("CDP_KeyEvent=keyUp|a|KeyA|$41|0"), std::nullopt);
    // A leading blank is accepted, so " 7" is 7; the third field is ignored.
    EXPECT_EQ(run("CDP_MouseClick=-5| 7|30"), std::nullopt);
    // The messages travel over a socket, so the test waits for them before it reads the list.
    ASSERT_TRUE(sent.waitFor(5));
    const QStringList input = sentWith("\"Input.");
    ASSERT_EQ(input.size(), 5);
    // The counter may already have moved past 3001, so the first id is read from the message and
    // the others are counted from it.
    const int first = QRegularExpression(R"(^\{"id":(\d+),)").match(input[0]).captured(1).toInt();
    EXPECT_GE(first, 3001);
    const auto id = [&](int n) { return QString::number(first + n); };
    // The token is replaced before the JSON is built, so the quotes in its value are escaped too,
    // and "[br]" arrives as a single line feed.
    EXPECT_EQ(input[0],
              "{\"id\":" + id(0) +
                  R"(,"sessionId":"S1","method":"Input.insertText","params":{"text":"Taro \"T\"\nx"}})");
    EXPECT_EQ(
        input[1],
        "{\"id\":" + id(1) +
            R"(,"sessionId":"S1","method":"Input.dispatchKeyEvent","params":{"type":"keyDown","key":"\"",)"
            R"("code":"\\","windowsVirtualKeyCode":65,"nativeVirtualKeyCode":65,"modifiers":8}})");
    EXPECT_EQ(input[2],
              "{\"id\":" + id(2) +
                  R"(,"sessionId":"S1","method":"Input.dispatchKeyEvent","params":{"type":"keyUp","key":"a",)"
                  R"("code":"KeyA","windowsVirtualKeyCode":65,"nativeVirtualKeyCode":65}})");
    EXPECT_EQ(input[3],
              "{\"id\":" + id(3) +
                  R"(,"sessionId":"S1","method":"Input.dispatchMouseEvent","params":{"type":"mousePressed",)"
                  R"("x":-5,"y":7,"button":"left","clickCount":1}})");
    EXPECT_EQ(input[4],
              "{\"id\":" + id(4) +
                  R"(,"sessionId":"S1","method":"Input.dispatchMouseEvent","params":{"type":"mouseReleased",)"
                  R"("x":-5,"y":7,"button":"left","clickCount":1}})");
}

TEST_F(PageInputMessages, ARefusedPressSendsNoReleaseAndFailsWithTheAnswer) {
    pressFails = true;
    const auto failure = run("CDP_MouseClick=$10|0x10");
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith("Input.dispatchMouseEvent (down) error: {\"id\":"))
        << failure->toStdString();
    EXPECT_TRUE(failure->contains("Invalid parameters"));
    EXPECT_EQ(f.window->Memo1Lines->Text(), "err\n\n");
    allSent();
    EXPECT_EQ(sentWith("mouseReleased").size(), 0);
    EXPECT_EQ(sentWith("mousePressed").size(), 1);
    EXPECT_TRUE(sentWith("mousePressed")[0].contains(R"("x":16,"y":16)"));
}

TEST_F(PageInputMessages, AFieldThatIsNoWholeNumberSendsNothing) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"CDP_MouseClick=10", "'' is not a valid integer value"},
        {"CDP_MouseClick=5|7 ", "'7 ' is not a valid integer value"},
        {"CDP_MouseClick=x|7", "'x' is not a valid integer value"},
        {"CDP_KeyEvent=keyDown|a|KeyA|65", "'' is not a valid integer value"},
        {"CDP_KeyEvent=keyDown|a|KeyA|sixty|0", "'sixty' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        f.window->Memo1Lines->SetText("Memo1");
        EXPECT_EQ(run(QString::fromUtf8(c.text)), QString::fromUtf8(c.reason)) << c.text;
        EXPECT_EQ(f.window->Memo1Lines->Text(), "err\n\n");
    }
    allSent();
    EXPECT_TRUE(sentWith("\"Input.").isEmpty());
    // The command's line was written before the failure.
    EXPECT_TRUE(f.logText().contains("ExecuteNative - CDP_KeyEvent=keyDown|a|KeyA|sixty|0"));
}
