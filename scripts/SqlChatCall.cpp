/*
 * Sends the prompt of a script row to the chat service and hands the reply back to the script as
 * tokens. The prompt is rewritten, wrapped into a request and posted through the client; the reply
 * is then parsed, spread over the token list and saved through the host. Two nested handlers
 * separate failures before the request exists from those after it, and both end in the log, so the
 * running script goes on.
 */
#include "scripts/SqlChatCall.h"

#include "chat/ChatCompletionClient.h"
#include "chat/ChatReply.h"
#include "core/TokenList.h"
#include "platform/json/Json.h"
#include "platform/text/Exception.h"
#include "scripts/SqlChatText.h"
#include "scripts/SqlScriptHost.h"

namespace {

// The member name is appended, so "id" is stored as tok_ChatGPT_Response_id.
const QString kMemberPrefix = QStringLiteral("tok_ChatGPT_Response_");

} // namespace

SqlChatCall::SqlChatCall(ChatCompletionClient& client, TokenList& tokens, SqlScriptHost& host,
                         const QString& model)
    : client_(client), tokens_(tokens), host_(host), model_(model) {}

int SqlChatCall::ChatGPT1(QString prompt) {
    QString reply;
    // Starts as the raw prompt so that the outer handler has a text to log even when the rewrite
    // was not reached.
    QString sql = prompt;
    try {
        host_.WriteLogLine(QStringLiteral("ChatGPT1:Start"));
        client_.InitChatHeadersOnce();
        sql = RewriteSqlChatPrompt(prompt);
        host_.WriteLogLine(QStringLiteral("ChatGPT1:SQL1=") + sql);
        const QString request = SqlChatRequestBody(model_, sql);
        host_.WriteLogLine(QStringLiteral("ChatGPT1:1_2"));
        // A plat::Exception from here on is logged and still ends in 0: the post, the parsing, the
        // tokens and the saving all count as after the request was built.
        try {
            host_.WriteLogLine(QStringLiteral("ChatGPT1:1_3"));
            reply = client_.PostChatCompletion(request);
            ReadReply(reply);
        } catch (const plat::Exception& e) {
            host_.WriteLogLine(QStringLiteral("ChatGPT1:Error0 Res=") + reply);
            host_.WriteLogLine(QStringLiteral("ChatGPT1:Error0 ") + e.message() + QStringLiteral(" SQL=") +
                               sql);
        }
        return 0;
    } catch (const plat::Exception& e) {
        host_.WriteLogLine(QStringLiteral("ChatGPT1:Error1 Res=") + reply);
        host_.WriteLogLine(QStringLiteral("ChatGPT1:Error1 ") + e.message() + QStringLiteral(" SQL=") + sql);
        return 1;
    }
}

// Every top-level member, then the answer and the whole reply become tokens; the
// reply is saved under its id.
void SqlChatCall::ReadReply(const QString& reply) {
    const std::optional<plat::json::Value> parsed = plat::json::Parse(reply);
    if (!parsed || !parsed->isObject())
        throw plat::Exception(QStringLiteral("the chat reply is not a JSON object"));
    // Runs before the answer is looked for, so a reply that carries only an error object still
    // leaves its members as tokens when the check below throws.
    for (const auto& [name, value] : parsed->members())
        tokens_.SetToken(kMemberPrefix + name, value.text());

    const ChatContent content = ReadChatContent(*parsed);
    if (!content.found())
        throw plat::Exception(QStringLiteral("the chat reply has no choices[0].message.content"));
    // Set after the loop, so the answer wins over a top-level member that happens to be called
    // "content".
    tokens_.SetToken(kMemberPrefix + QStringLiteral("content"), RewriteSqlChatAnswer(content.text));

    // Only line feeds are rewritten here; "#", "<" and ">" stay, unlike in the content token. The
    // token and the saved file get the same text.
    const QString whole = RewriteSqlChatReply(reply);
    tokens_.SetToken(QStringLiteral("tok_ChatGPT_Response"), whole);
    // The id comes from the service: only file-name-safe characters reach the name.
    const QString id = tokens_.GetToken(kMemberPrefix + QStringLiteral("id"));
    host_.SaveChatGPTLog(QStringLiteral("ChatGPT_") + SafeChatLogId(id), whole);
}
