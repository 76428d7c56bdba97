// Native commands that page scripts send through the bridge, against a real headless browser
// and a page that records the input it receives.
#include "core/JsonText.h"
#include "shell/ProgramOwners.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/InputRecorderPage.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/core/BrowserFixture.h"
#include "tests/support/core/OwnersProbe.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

using testsupport::BrowserFixture;

namespace {

class NativeCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        server.SetReply("/input.html", testsupport::HtmlPage(kInputRecorderPage));
        f.dir.write("token.txt", "tok_name=Taro\r\n");
        ASSERT_TRUE(f.start()) << f.logText().toStdString();
        OwnersProbe::frames(*f.owners).ExpectOperatorNavigation();
        ASSERT_TRUE(f.navigate(server.Url("/input.html"))) << f.logText().toStdString();
    }
    // The page's own call: "ok:" or "err:" and the JSON of what settled it.
    QString native(const QString& command) {
        return f.eval(
            QStringLiteral("window.external.ExecuteNative(") + JsonQuote(command) +
            QStringLiteral(").then(v => 'ok:' + JSON.stringify(v), e => 'err:' + JSON.stringify(e))"));
    }
    // The recorded events of these types, each as the listed members joined by ",".
    QString events(const QString& types, const QString& members) {
        return f.eval(QStringLiteral("window.__events.filter(e => '%1'.split(',').includes(e.type))"
                                     ".map(e => '%2'.split(',').map(m => e[m]).join(',')).join(';')")
                          .arg(types, members));
    }
    // The same once that many of them have arrived (bounded): input the browser has taken may
    // reach the page's listeners after the command's answer.
    QString eventsOnceThereAre(int count, const QString& types, const QString& members) {
        BrowserFixture::pumpUntil(
            [&] {
                return events(types, QStringLiteral("type")).split(u';', Qt::SkipEmptyParts).size() >= count;
            },
            10000);
        return events(types, members);
    }
    QString field() { return f.eval("window.__field()"); }
    // The field's text once the inserts sent before have arrived (bounded).
    QString fieldOnceItIs(const QString& text) {
        return f.eval(QStringLiteral("window.__fieldOnceItIs(%1)").arg(JsonQuote(text)));
    }

    testsupport::FakeHttpServer server;
    BrowserFixture f;
};

} // namespace

TEST_F(NativeCommands, InsertTextTypesIntoTheFocusedFieldWithLineBreaksFromTheCodesOnly) {
    f.eval("document.getElementById('field').focus(); true");
    f.window->Memo1Lines->SetText("Memo1");
    EXPECT_EQ(native("CDP_InsertText= 日本語[br]second<br>third <***tok_name> "), "ok:\"ok\"");
    EXPECT_EQ(fieldOnceItIs(QString::fromUtf8("日本語\nsecond\nthird Taro")), "日本語\nsecond\nthird Taro");
    EXPECT_EQ(f.eval("window.__events.filter(e => e.type == 'input').every(e => e.isTrusted)"), "true");
    // A second insert follows directly: no line break was added at the end.
    EXPECT_EQ(native("CDP_InsertText=!"), "ok:\"ok\"");
    EXPECT_EQ(fieldOnceItIs(QString::fromUtf8("日本語\nsecond\nthird Taro!")), "日本語\nsecond\nthird Taro!");
    // The window adds each call's payload to the memo; the command itself neither echoes nor fails.
    EXPECT_TRUE(f.window->Memo1Lines->Text().startsWith("Memo1\n[binding] "));
    EXPECT_FALSE(f.window->Memo1Lines->Text().contains("\nerr\n"));
}

TEST_F(NativeCommands, MouseClickPressesAndReleasesTheLeftButtonAtThePoint) {
    EXPECT_EQ(native("CDP_MouseClick=30|40|ignored"), "ok:\"ok\"");
    EXPECT_EQ(eventsOnceThereAre(3, "mousedown,mouseup,click", "type,isTrusted,x,y,shift"),
              "mousedown,true,30,40,false;mouseup,true,30,40,false;click,true,30,40,false");
    EXPECT_EQ(f.eval("document.activeElement.id"), "field");
    f.eval("window.__events = []; true");
    EXPECT_EQ(native("CDP_MouseClick=$10|0x10"), "ok:\"ok\"");
    EXPECT_EQ(eventsOnceThereAre(1, "click", "x,y"), "16,16");
}

TEST_F(NativeCommands, KeyEventsCarryKeyCodeAndModifiers) {
    f.eval("document.getElementById('field').focus(); true");
    EXPECT_EQ(native("CDP_KeyEvent=keyDown|a|KeyA|65|10"), "ok:\"ok\"");
    EXPECT_EQ(native("CDP_KeyEvent=keyUp|a|KeyA|65|0"), "ok:\"ok\"");
    EXPECT_EQ(native("CDP_KeyEvent=rawKeyDown|Enter|Enter|13|1"), "ok:\"ok\"");
    EXPECT_EQ(eventsOnceThereAre(3, "keydown,keyup", "type,isTrusted,key,code,keyCode,shift,ctrl,alt,meta"),
              "keydown,true,a,KeyA,65,true,true,false,false;"
              "keyup,true,a,KeyA,65,false,false,false,false;"
              "keydown,true,Enter,Enter,13,false,false,true,false");
    // Key events carry no text: nothing is typed.
    EXPECT_EQ(field(), "");
}

TEST_F(NativeCommands, AFailedCommandIsAnsweredFalseWithItsReasonAndLeavesErr) {
    const struct {
        const char* command;
        const char* answer;
    } cases[] = {
        {"CDP_MouseClick=10", "err:\"'' is not a valid integer value\""},
        {"CDP_MouseClick=ten|20", "err:\"'ten' is not a valid integer value\""},
        {"CDP_KeyEvent=keyDown|a|KeyA|65", "err:\"'' is not a valid integer value\""},
        {"execScript008=1|x", "err:\"'x' is not a valid integer value\""},
        {"LoadFromFile1=../config.ini", "err:\"path not allowed: ../config.ini\""},
        // No database is connected here: the engine ends the script with a failure.
        {"execSQLFile=a.sql", "err:\"the SQL script failed (see the log)\""},
    };
    for (const auto& c : cases) {
        f.window->Memo1Lines->SetText("Memo1");
        EXPECT_EQ(native(QString::fromUtf8(c.command)), QString::fromUtf8(c.answer)) << c.command;
        EXPECT_EQ(f.window->Memo1Lines->Text(), "err\n\n") << c.command;
    }
    EXPECT_EQ(events("mousedown,keydown", "type"), "");
    // A text that is no command, and one that only echoes, are answered as done.
    EXPECT_EQ(native("a=b"), "ok:\"ok\"");
    EXPECT_EQ(native("cmd=echo"), "ok:\"ok\"");
    EXPECT_TRUE(f.window->Memo1Lines->Text().endsWith("\ncmd=echo"));
}

TEST_F(NativeCommands, ABogusSessionFailsTheClickButNotTheCommandsThatReadNoAnswer) {
    const QString target = OwnersProbe::page(*f.owners).TargetId();
    const QString session = OwnersProbe::page(*f.owners).SessionId();
    OwnersProbe::page(*f.owners).Attach(target, QStringLiteral("BOGUS"));
    const auto click = OwnersProbe::natives(*f.owners).ExecuteNative("CDP_MouseClick=1|2");
    const auto insert = OwnersProbe::natives(*f.owners).ExecuteNative("CDP_InsertText=x");
    OwnersProbe::page(*f.owners).Attach(target, session);
    ASSERT_TRUE(click);
    EXPECT_TRUE(click->startsWith("Input.dispatchMouseEvent (down) error: {")) << click->toStdString();
    EXPECT_EQ(insert, std::nullopt);
    EXPECT_EQ(events("mousedown,input", "type"), "");
}

TEST_F(NativeCommands, TokensAndIncludeScriptsFromThePage) {
    EXPECT_EQ(native("SetToken=1&tok_a=x&tok_A=y&other=z"), "ok:\"ok\"");
    EXPECT_EQ(OwnersProbe::tokens(*f.owners).GetToken("tok_a"), "x");
    f.dir.write("include/mark.js", "window.__mark = '<#tok_A>';");
    EXPECT_EQ(native("execScript=mark.js"), "ok:\"ok\"");
    EXPECT_EQ(f.eval("window.__mark"), "x");
    // A missing include script is refused as the bridge's own execScript refuses it.
    EXPECT_EQ(native("execScript=missing.js"), "err:\"script file not found: missing.js\"");
    EXPECT_EQ(f.eval("window.external.execScript('missing.js').then(v => 'ok:' + JSON.stringify(v),"
                     " e => 'err:' + JSON.stringify(e))"),
              "err:\"script file not found: missing.js\"");
    EXPECT_EQ(native("execScript=../token.txt"), "err:\"path not allowed: ../token.txt\"");
    EXPECT_TRUE(f.logText().contains("ExecuteNative - SetToken=SetToken=1\r\ntok_a=x\r\n"));
}
