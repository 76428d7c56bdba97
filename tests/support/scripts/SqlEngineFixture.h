#pragma once
// The SQL engine's chat call against the fake chat-completion service, and the whole
// engine on the test database, with the window's side recorded.
#include "chat/ChatCompletionClient.h"
#include "core/TokenList.h"
#include "core/Tokens.h"
#include "platform/mysql/MySqlConnection.h"
#include "scripts/SqlChatCall.h"
#include "scripts/SqlScriptEngine.h"
#include "tests/support/FakeChatServer.h"
#include "tests/support/core/TestDatabase.h"
#include "tests/support/scripts/RecordingSqlHost.h"

#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

inline ChatSettings FakeChatSettings(const FakeChatServer& server) {
    ChatSettings settings;
    settings.baseUrl = server.baseUrl();
    settings.caFile = server.caFile();
    settings.connectTimeoutMs = 2000;
    settings.responseTimeoutMs = 5000;
    return settings;
}

class SqlChatFixture : public testing::Test {
  protected:
    SqlChatFixture() { tokens.FTokens = std::make_unique<QStringList>(); }

    // The token lines, and whether a line of that name exists.
    QStringList& Lines() { return *tokens.FTokens; }
    bool HasToken(const QString& name) { return FindTokenLine(*tokens.FTokens, name) >= 0; }

    FakeChatServer chat;
    TokenList tokens;
    RecordingHost host;
    QString model = QStringLiteral("gpt-4o-mini");
    QString apiKey = QStringLiteral("sk-sql-test-key");
    ChatCompletionClient client{FakeChatSettings(chat), apiKey,
                                [this](const QString& line) { host.log << line; }};
    SqlChatCall chatCall{client, tokens, host, model};
};

class SqlEngineFixture : public SqlChatFixture {
  protected:
    void SetUp() override { ASSERT_TRUE(OpenTestDatabase(db)); }

    plat::MySqlConnection db;
    SqlScriptEngine engine{db, tokens, host, chatCall};
};

} // namespace testsupport
