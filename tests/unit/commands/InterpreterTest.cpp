// The interpreter's frame, the log and housekeeping commands, the keystroke and window
// commands (on a recording desktop), the clipboard, include and timer-script commands.
#include "browser/DevToolsConnection.h"
#include "platform/desktop/Desktop.h"
#include "platform/events/WindowMessages.h"
#include "tests/support/ScopedLocale.h"
#include "tests/unit/commands/CommandFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>
#include <cstdlib>

namespace desktop = plat::desktop;

namespace {

// Unsets an environment variable for one test and restores it.
class ScopedUnsetEnv {
  public:
    // Only the pointer to the name is kept, so the name must outlive the object; a string literal
    // does.
    explicit ScopedUnsetEnv(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) {
            // The value is copied before the variable is unset, because the pointer from getenv
            // need not stay valid after that.
            saved_ = value;
            // This tells a variable that was set to an empty text from one that was not set at
            // all; saved_ is empty in both cases.
            had_ = true;
        }
        ::unsetenv(name);
    }
    ~ScopedUnsetEnv() {
        // Without this check a variable that did not exist before would be left behind with an
        // empty value.
        if (had_)
            ::setenv(name_, saved_.c_str(), 1);
    }
    // The destructor of a copy would put the variable back while the first object still has to
    // keep it unset.
    ScopedUnsetEnv(const ScopedUnsetEnv&) = delete;
    ScopedUnsetEnv& operator=(const ScopedUnsetEnv&) = delete;

  private:
    const char* name_;
    std::string saved_;
    bool had_ = false;
};

} // namespace

using Interpreter = CommandFixture;

// A text that is not admitted returns nullopt just as a successful command does, so the log and
// the memo have to show that nothing ran.
TEST_F(Interpreter, ATextWithoutKeywordOnlyLogsItself) {
    for (const char* text : {"", "hello=1", "savelog1=x", "SaveLog1 =x"}) {
        log.clear();
        EXPECT_EQ(run(QString::fromUtf8(text)), std::nullopt);
        EXPECT_EQ(log, QStringList({"ExecuteNative - START", QString::fromUtf8(text)})) << text;
    }
    EXPECT_EQ(memo.toPlainText(), "Memo1");
}

// After the interpreter's two lines come the command's line with key and value, then the value
// alone. commandLog() drops the first two.
TEST_F(Interpreter, SaveLog1WritesItsValueTwice) {
    EXPECT_EQ(run("SaveLog1=hello"), std::nullopt);
    EXPECT_EQ(log, QStringList({"ExecuteNative - START", "SaveLog1=hello", "ExecuteNative - SaveLog1=hello",
                                "hello"}));
    // This row decodes no break codes, and the value is cut at the first equals sign only, so both
    // "<br>" and "b=c" survive.
    run("SaveLog1=a<br>b=c");
    EXPECT_EQ(commandLog(), QStringList({"ExecuteNative - SaveLog1=a<br>b=c", "a<br>b=c"}));
    run("SaveLog1=日本語");
    EXPECT_EQ(commandLog(), QStringList({"ExecuteNative - SaveLog1=日本語", "日本語"}));
    EXPECT_EQ(memo.toPlainText(), "Memo1");
}

TEST_F(Interpreter, TheFallbackEchoesTheTextAndRunsTheSqlEngineForCmdExecSql) {
    // The milliseconds follow a colon, not a point, as in 12:34:56:789.
    const QRegularExpression stamp(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d:\d{3}$)");
    EXPECT_EQ(run("cmd=other&x=1"), std::nullopt);
    QStringList lines = memo.toPlainText().split('\n');
    // Two lines mean that the echo replaced "Memo1" instead of being added to it. The size is
    // asserted because the next checks index into the list.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(stamp.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "cmd=other&x=1");
    // The log joins the same stamp and text with a blank, so the stamp must be taken once for memo
    // and log; two readings of the clock could differ by a millisecond.
    EXPECT_EQ(commandLog(), QStringList({lines[0] + " cmd=other&x=1"}));
    EXPECT_TRUE(sqlScripts.isEmpty());

    // Only the exact value "execSQL" starts the engine: another case or a trailing blank gives a
    // plain echo.
    run("cmd=ExecSQL");
    run("cmd=execSQL ");
    EXPECT_TRUE(sqlScripts.isEmpty());
    run("cmd=execSQL");
    // The engine is called once, with an empty script, and the text is echoed all the same.
    EXPECT_EQ(sqlScripts, QStringList({""}));
    EXPECT_TRUE(memo.toPlainText().endsWith("\ncmd=execSQL"));
}

// The first two fields between the bars are read and further ones ignored. Leading blanks are
// accepted, trailing ones are not, and "$1F" and "0x20" are hexadecimal. The range is that of a
// signed 32-bit integer: -2147483648 passes, 2147483648 fails. A missing field is read as empty,
// so "12" fails with '' in its reason, not with '12'.
TEST_F(Interpreter, AFailingCommandLeavesErrAndReturnsItsReason) {
    const struct {
        const char* text;
        const char* reason; // empty: no failure
    } cases[] = {
        {"execScript008=12|34", ""},
        {"execScript008=12|34|junk", ""},
        {"execScript008= 12| 34", ""},
        {"execScript008=-2147483648|0", ""},
        {"execScript005=$1F|0x20", ""},
        {"execScript008=12", "'' is not a valid integer value"},
        {"execScript008=12|", "'' is not a valid integer value"},
        {"execScript008=x|1", "'x' is not a valid integer value"},
        {"execScript005=12 |34", "'12 ' is not a valid integer value"},
        {"execScript008=2147483648|0", "'2147483648' is not a valid integer value"},
        {"execScript005=1<br>2|3", "'1\r\n2' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        // The memo is reset for each case, or the "err" of one failure would hide that the next
        // one wrote nothing.
        memo.setPlainText("Memo1");
        log.clear();
        const auto result = run(QString::fromUtf8(c.text));
        // An empty reason in the table stands for success: no result and an untouched memo.
        if (!*c.reason) {
            EXPECT_EQ(result, std::nullopt) << c.text;
            EXPECT_EQ(memo.toPlainText(), "Memo1") << c.text;
        } else {
            EXPECT_EQ(result, QString::fromUtf8(c.reason)) << c.text;
            EXPECT_TRUE(MemoShowsErr(memo)) << c.text;
        }
        // The command's own line, and no error line.
        EXPECT_EQ(commandLog().size(), 1) << c.text;
    }
}

TEST_F(Interpreter, Browser2CloseAndExecTimerScriptFile1OnlyLog) {
    run("Browser2Close=anything");
    // The line ends after the equals sign; the value "anything" is left out.
    EXPECT_EQ(commandLog(), QStringList({"ExecuteNative - Browser2Close="}));
    // The second line holds the raw value and then its first three fields joined again by bars:
    // "abc" gives "abc||", and "a|b|c|d" loses its "d". The code "<br_n />" turns into a line
    // break in the fields only.
    const struct {
        const char* value;
        const char* second;
    } cases[] = {{"1|500|job.txt", "1|500|job.txt 1|500|job.txt"},
                 {"abc", "abc abc||"},
                 {"a|b|c|d", "a|b|c|d a|b|c"},
                 {"|", "| ||"},
                 {"a<br_n />b|c", "a<br_n />b|c a\nb|c|"}};
    for (const auto& c : cases) {
        run(QStringLiteral("ExecTimerScriptFile1=") + QString::fromUtf8(c.value));
        EXPECT_EQ(commandLog(),
                  QStringList({"ExecuteNative - ExecTimerScriptFile1=" + QString::fromUtf8(c.value),
                               "ExecuteNative - ExecTimerScriptFile1=" + QString::fromUtf8(c.second)}));
    }
    EXPECT_EQ(memo.toPlainText(), "Memo1");
}

// Any value that is not empty sends the chord, even a single blank. The last case names two
// commands: execScript009 goes before 010, and its "<br>" is logged as CR LF.
TEST_F(Interpreter, KeystrokeCommandsSendTheirChordsAndNameTheirKeys) {
    using Chord = RecordingDesktop::Chord;
    const struct {
        const char* text;
        Chord chord;
        const char* line;
    } cases[] = {
        {"execScript009=1", {{desktop::kKeyShift, desktop::kKeyU}, 20}, "ExecuteNative - execScript009=1"},
        {"execScript011=x", {{desktop::kKeyKeypadDecimal}, 100}, "ExecuteNative - execScript011=x"},
        {"execScript012= ", {{desktop::kKeyBackSpace}, 100}, "ExecuteNative - execScript012= "},
        {"execScript010=1&execScript009=a<br>b",
         {{desktop::kKeyShift, desktop::kKeyU}, 20},
         "ExecuteNative - execScript009=a\r\nb"},
    };
    for (const auto& c : cases) {
        // The recorder adds to its list at every call, so it is emptied to compare the chord of
        // this call alone.
        desktop.chords.clear();
        EXPECT_EQ(run(QString::fromUtf8(c.text)), std::nullopt);
        EXPECT_EQ(desktop.chords, std::vector<Chord>({c.chord})) << c.text;
        EXPECT_EQ(commandLog(), QStringList({QString::fromUtf8(c.line)}));
    }
    // execScript010 was named in the last case but not chosen, so no window was raised.
    EXPECT_TRUE(desktop.raised.empty());
    desktop.chords.clear();
    // An empty value does not select the row, so no key is sent.
    run("execScript009=");
    EXPECT_TRUE(desktop.chords.empty());
}

// The value "1" has no part in the check; the window asked for is the owners' main window,
// compared by its native id.
TEST_F(Interpreter, TheMainWindowIsAskedToComeToTheFront) {
    EXPECT_EQ(run("execScript010=1"), std::nullopt);
    EXPECT_EQ(desktop.raised,
              std::vector<desktop::WindowId>({static_cast<desktop::WindowId>(mainWindow.winId())}));
    EXPECT_FALSE(mainWindow.isVisible()); // a hidden window stays hidden
}

TEST_F(Interpreter, WithoutADisplayTheDesktopCommandsLogWhyAndFail) {
    const ScopedUnsetEnv display("DISPLAY");
    const ScopedUnsetEnv wayland("WAYLAND_DISPLAY");
    // In front of "::" the lookup skips the fixture's member of the same name, so this is the type
    // in the namespace and not the recorder.
    desktop::Desktop real;
    // owners() builds a new set at each call, so swapping the desktop here leaves the fixture's
    // interpreter alone. The log lambda still writes to the fixture's log.
    NativeCommandOwners o = owners();
    o.desktop = &real;
    NativeCommandInterpreter onRealDesktop(o);
    for (const char* key : {"execScript009", "execScript011", "execScript012", "execScript010"}) {
        log.clear();
        memo.setPlainText("Memo1");
        const auto result = onRealDesktop.ExecuteNative(QString::fromLatin1(key) + "=1");
        EXPECT_EQ(result, "no X11 display: DISPLAY is not set") << key;
        // Here the reason is also logged, after the key. A failed number in execScript005 or 008
        // leaves only the command's own line.
        EXPECT_EQ(commandLog().last(),
                  QString::fromLatin1(key) + " Error: no X11 display: DISPLAY is not set");
        EXPECT_TRUE(MemoShowsErr(memo));
    }
}

// A timer of zero fires as soon as the command lets waiting messages run. The outer line is
// already in the log by then, and the nested call writes all of its lines before the outer one
// returns.
TEST_F(Interpreter, WaitingMessagesRunInsideExecScript006And007AndNestedCallsFinishFirst) {
    for (const char* key : {"execScript006", "execScript007"}) {
        log.clear();
        // The timer is queued before the call and no other event loop runs in between, so inner
        // lines in the log prove that the command itself ran it.
        QTimer::singleShot(0, [this] { interpreter.ExecuteNative("SaveLog1=inner"); });
        EXPECT_EQ(interpreter.ExecuteNative(QString::fromLatin1(key) + "=outer"), std::nullopt);
        EXPECT_EQ(log, QStringList({"ExecuteNative - START", QString::fromLatin1(key) + "=outer",
                                    "ExecuteNative - " + QString::fromLatin1(key) + "=outer",
                                    "ExecuteNative - START", "SaveLog1=inner",
                                    "ExecuteNative - SaveLog1=inner", "inner"}));
    }
    // The pump counts as a wait of the connection, so a close inside it is put off.
    DevToolsConnection connection;
    NativeCommandOwners o = owners();
    o.connection = &connection;
    NativeCommandInterpreter withConnection(o);
    // The start value -1 would remain if the timer did not fire inside the command, so it cannot
    // be mistaken for a count of waits.
    int waits = -1;
    QTimer::singleShot(0, [&] { waits = connection.ActiveWaits(); });
    withConnection.ExecuteNative("execScript006=1");
    EXPECT_EQ(waits, 1);
    // Once the window is closing, nothing runs inside it any more.
    connection.AbandonWaits();
    // After AbandonWaits the commands no longer run waiting messages, so the timer stays queued
    // through both calls. SetToken then ends without storing its token.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    withConnection.ExecuteNative("execScript007=1");
    withConnection.ExecuteNative("SetToken=1&tok_late=1");
    EXPECT_FALSE(ran);
    EXPECT_TRUE(tokenList.GetToken("tok_late").isEmpty());
    // The queued timer refers to the local variable ran, so it is run here while that variable
    // still exists.
    plat::ProcessMessages();
    // Nothing waits: the command returns right after its line.
    log.clear();
    run("execScript006=1");
    EXPECT_EQ(commandLog(), QStringList({"ExecuteNative - execScript006=1"}));
}

// The decoded code is exactly "[br]": "[BR]", "<br>" and an unclosed "[br" are copied as they
// stand. "Tom&Jerry" is cut to "Tom" because "&" ends the pair and no escape is applied.
TEST_F(Interpreter, TheClipboardGetsTheTextWithItsBreakCodes) {
    const struct {
        const char* text;
        const char* clip;
    } cases[] = {
        {"Clipboard1SetText=a[br]b[br][br]c", "a\r\nb\r\n\r\nc"},
        {"Clipboard1SetText=[BR]<br>[br", "[BR]<br>[br"},
        {"Clipboard1SetText=[[br]]", "[\r\n]"},
        {"Clipboard1SetText=Tom&Jerry", "Tom"},
        {"Clipboard1SetText=a=b", "a=b"},
        {"Clipboard1SetText=日本語テキスト", "日本語テキスト"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(QString::fromUtf8(c.text)), std::nullopt) << c.text;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(c.clip)) << c.text;
    }
    // run() empties the log at its start, so this sees only the last case of the loop.
    EXPECT_EQ(commandLog(), QStringList({"ExecuteNative - Clipboard1SetText=日本語テキスト"}));
    // An empty value selects nothing and leaves the clipboard as it was.
    run("Clipboard1SetText=&Browser2Close=1");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "日本語テキスト");
}

TEST_F(Interpreter, ExecScriptNamesOnlyFilesOfTheIncludeFolder) {
    // The file really exists one level above the include folder, so the refusal below cannot come
    // from a missing file.
    dir.write("secret.js", "x");
    // The three names leave the folder in different ways: by a parent step, by an absolute path
    // and by a parent step with a backslash.
    for (const char* name : {"../secret.js", "/etc/passwd", "..\\secret.js"}) {
        // The fixture has no page, yet the reason is the path: the name is checked before the page
        // is looked for.
        EXPECT_EQ(run(QStringLiteral("execScript=") + QString::fromUtf8(name)),
                  QStringLiteral("path not allowed: ") + QString::fromUtf8(name));
        EXPECT_EQ(commandLog(),
                  QStringList({QStringLiteral("ExecuteNative - execScript=") + QString::fromUtf8(name)}));
    }
    // Without a page nothing can run it.
    EXPECT_EQ(run("execScript=a.js"), "no page session");
    EXPECT_EQ(run("CDP_InsertText=a"), "no page session");
    // All five fields are well formed, so the reason can only be the missing page and not a number
    // that failed.
    EXPECT_EQ(run("CDP_KeyEvent=keyDown|a|KeyA|65|0"), "no page session");
}

TEST_F(Interpreter, WhatTheSystemCodePageLacksIsLostForEveryUseOfTheText) {
    ScopedLocale locale;
    // Not every system can build this locale, and without it the text would pass unchanged and the
    // checks would fail for no fault of the interpreter.
    if (!locale.Activate(QStringLiteral("ja_JP"), QStringLiteral("EUC-JP")))
        GTEST_SKIP() << "cannot build an EUC-JP locale here";
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    run("SaveLog1=日本" + emoji + "&tok_value");
    // The interpreter's two lines and SaveLog1's two; asserted because the checks below index into
    // the list.
    ASSERT_EQ(log.size(), 4);
    // Even the interpreter's own echo of the text lacks the character, so the conversion comes
    // before the first use of the text.
    EXPECT_FALSE(log.join(QString()).contains(emoji));
    EXPECT_TRUE(log[1].startsWith("SaveLog1=日本"));
    // "SaveLog1=" is nine characters long; what follows is cut at the first "&".
    EXPECT_EQ(log[3], log[1].mid(9).section('&', 0, 0)); // the value as the copy holds it
    // The emoji takes two UTF-16 units but is replaced by a single question mark.
    EXPECT_EQ(log[3], "日本?") << log[3].toStdString();
}
