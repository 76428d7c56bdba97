#pragma once
// The chat call that an SQL script starts with its "cmd_ChatGPT" column: one prompt as
// one user message; the reply's top-level members, its answer and the whole reply
// become tokens, and the reply is saved in the chat log folder.
#include <QString>

class ChatCompletionClient;
class TokenList;
class SqlScriptHost;

class SqlChatCall {
  public:
    // client: the chat-completion client the review uses too (one header set-up per run);
    // model: the model setting (it must outlive this object), sent as it is.
    SqlChatCall(ChatCompletionClient& client, TokenList& tokens, SqlScriptHost& host, const QString& model);

    // 0 when the call ran to its end or failed once the request was built; 1 when it
    // failed before. Failures are logged, never passed on.
    int ChatGPT1(QString prompt);

  private:
    void ReadReply(const QString& reply);

    ChatCompletionClient& client_;
    TokenList& tokens_;
    SqlScriptHost& host_;
    const QString& model_; // the composition's model setting, read when each call is made
};
