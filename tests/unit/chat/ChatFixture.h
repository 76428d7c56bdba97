#pragma once
// A fake chat-completion service and the chat client pointed at it; the client's log lines go to
// LogLine (kept in log unless a derived fixture takes them).
#include "chat/ChatCompletionClient.h"
#include "platform/text/Exception.h"
#include "tests/support/FakeChatServer.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// A key that shows wherever it leaks.
inline const QString kRecognisableKey = QStringLiteral("sk-RECOGNISABLE-key-0123456789abcdef");

class ChatFixture : public testing::Test {
  protected:
    explicit ChatFixture(
        testsupport::FakeChatServer::TransportKind transport = testsupport::FakeChatServer::Https)
        : chat(transport) {
        settings.baseUrl = chat.baseUrl();
        settings.caFile = chat.caFile();
        settings.connectTimeoutMs = 2000;
        settings.responseTimeoutMs = 5000;
    }

    virtual void LogLine(const QString& line) { log.append(line); }

    ChatCompletionClient& Client() {
        if (!client)
            client = std::make_unique<ChatCompletionClient>(
                settings, apiKey, [this](const QString& line) { LogLine(line); }, cancelled);
        return *client;
    }

    testsupport::FakeChatServer chat;
    ChatSettings settings;
    QString apiKey = kRecognisableKey;
    plat::http::CancelCheck cancelled; // none: a test's run is never asked to end
    QStringList log;
    std::unique_ptr<ChatCompletionClient> client;
};
