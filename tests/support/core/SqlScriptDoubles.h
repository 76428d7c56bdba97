#pragma once
// Stand-ins for the window's side of the SQL script engine and its chat call: a token
// list over the shell's token functions, and a host that records what the run did.
#include "platform/text/Exception.h"
#include "scripts/SqlScriptHost.h"
#include "scripts/SqlTokens.h"
#include "shell/Tokens.h"

#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

class ListTokens : public SqlTokens {
  public:
    QString SetToken(const QString& name, const QString& value) override {
        StoreToken(list, name, value);
        return {};
    }
    QString GetToken(const QString& name) override { return TokenValue(list, name); }
    void PageProducer1HTMLTag(const QString& tagName, QString& replaceText) override {
        if (FindTokenLine(list, tagName) >= 0)
            replaceText = TokenValue(list, tagName);
    }
    bool Has(const QString& name) const { return FindTokenLine(list, name) >= 0; }

    QStringList list;
};

class RecordingHost : public SqlScriptHost {
  public:
    void WriteLogLine(const QString& text) override { log << text; }
    void SetMemo1Text(const QString& text) override {
        memo = text;
        ++memoWrites;
    }
    void ProcessMessages() override {
        ++pumps;
        if (onPump)
            onPump();
    }
    bool Released() const override { return released; }
    void SaveChatGPTLog(const QString& prefix, const QString& text) override {
        if (failSave)
            throw plat::Exception(QStringLiteral("Cannot create file \"x\". disk full"));
        saved.emplace_back(prefix, text);
    }

    QStringList log;
    QString memo;
    int memoWrites = 0;
    int pumps = 0;
    std::function<void()> onPump;
    bool released = false;
    bool failSave = false;
    std::vector<std::pair<QString, QString>> saved; // prefix and text of each saved reply
};

} // namespace testsupport
