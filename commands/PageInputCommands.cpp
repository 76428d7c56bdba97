// Page input commands: text, mouse and key input to the page through the DevTools input domain.
#include "browser/DevToolsConnection.h"
#include "browser/PageSession.h"
#include "commands/CommandGroups.h"
#include "commands/PageInputText.h"
#include "core/TextFiles.h"
#include "core/TokenList.h"
#include "platform/text/Exception.h"
#include "platform/text/IntegerText.h"

namespace {

// How long a click waits for the browser's answer to its press.
constexpr int kPressTimeoutMs = 10000;

struct PageInput {
    PageSession& page;
    DevToolsConnection& connection;

    // One message on the page's session, its id from the page input's counter; no reply is read.
    void send(const QString& method, const QString& params) const {
        connection.SendCDP(page.SessionRequest(connection.NextMsgId3000(), method, params));
    }
};

PageInput PageInputOf(const CommandCall& call) {
    if (!call.owners.page || !call.owners.connection)
        throw plat::Exception(QStringLiteral("no page session"));
    return {*call.owners.page, *call.owners.connection};
}

QString Field(const QString& value, int n) {
    return GetDelimitedField(value, QStringLiteral("|"), n);
}

void CDP_InsertText(const PageInput& input, const QString& text) {
    input.send(QStringLiteral("Input.insertText"), InsertTextParams(text));
}

void CDP_MouseClick(const PageInput& input, int x, int y) {
    const QString method = QStringLiteral("Input.dispatchMouseEvent");
    // The press's id comes from the connection's one generator, so no other wait can share it.
    const int pressId = input.connection.NextMsgId3000();
    const QString answer = input.connection.SendAndWait(
        pressId,
        input.page.SessionRequest(pressId, method, MouseEventParams(QStringLiteral("mousePressed"), x, y)),
        kPressTimeoutMs);
    if (answer.contains(QLatin1String("\"error\"")))
        throw plat::Exception(QStringLiteral("Input.dispatchMouseEvent (down) error: ") + answer);
    input.send(method, MouseEventParams(QStringLiteral("mouseReleased"), x, y));
}

void CDP_KeyEvent(const PageInput& input, const QString& type, const QString& key, const QString& code,
                  int virtualKeyCode, int modifiers) {
    input.send(QStringLiteral("Input.dispatchKeyEvent"),
               KeyEventParams(type, key, code, virtualKeyCode, modifiers));
}

} // namespace

void CDP_InsertTextCommand(CommandCall& call, const QString& value) {
    TokenList* tokens = call.owners.tokens;
    if (!tokens)
        throw plat::Exception(QStringLiteral("no token list"));
    const QString text =
        InsertTextOfValue(value, [tokens](const QString& t) { return tokens->ExpandTokens(t); });
    CDP_InsertText(PageInputOf(call), text);
}

void CDP_MouseClickCommand(CommandCall& call, const QString& value) {
    // Every field is read before anything is sent.
    const int x = plat::StrToInt(Field(value, 0));
    const int y = plat::StrToInt(Field(value, 1));
    CDP_MouseClick(PageInputOf(call), x, y);
}

void CDP_KeyEventCommand(CommandCall& call, const QString& value) {
    const QString type = Field(value, 0);
    const QString key = Field(value, 1);
    const QString code = Field(value, 2);
    const int virtualKeyCode = plat::StrToInt(Field(value, 3));
    const int modifiers = plat::StrToInt(Field(value, 4));
    CDP_KeyEvent(PageInputOf(call), type, key, code, virtualKeyCode, modifiers);
}
