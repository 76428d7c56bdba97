#pragma once
// A stand-in for the window's side of the SQL script engine and its chat call, which records what
// the run did and hands each call on to the hook set for it (the composition's tests hand them to
// the program's log, the message memo and the chat log files).
#include "platform/text/Exception.h"
#include "scripts/SqlScriptHost.h"

#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

class RecordingHost : public SqlScriptHost {
  public:
    void WriteLogLine(const QString& text) override {
        log << text;
        if (onLogLine)
            onLogLine(text);
    }
    void SetMemo1Text(const QString& text) override {
        memo = text;
        ++memoWrites;
        if (onMemo)
            onMemo(text);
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
        if (saveChatLog)
            saveChatLog(prefix, text);
    }

    QStringList log;
    QString memo;
    int memoWrites = 0;
    int pumps = 0;
    std::function<void()> onPump;
    bool released = false;
    bool failSave = false;
    std::vector<std::pair<QString, QString>> saved; // prefix and text of each saved reply
    std::function<void(const QString&)> onLogLine, onMemo;
    std::function<void(const QString& prefix, const QString& text)> saveChatLog; // may throw
};

} // namespace testsupport
