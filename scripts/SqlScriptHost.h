#pragma once
// What the SQL script engine and its chat call need of the window that runs them.
#include <QString>

class SqlScriptHost {
  public:
    virtual ~SqlScriptHost() = default;
    // One log line (status bar and, when file logging is on, the day's log file).
    virtual void WriteLogLine(const QString& text) = 0;
    // Replaces the whole text of the hidden echo memo.
    virtual void SetMemo1Text(const QString& text) = 0;
    // Lets the window messages that wait for the main thread run; other work, a
    // second script run among it, may run nested here.
    virtual void ProcessMessages() = 0;
    // True once the window has released its token list and connection (it closed
    // during ProcessMessages); a run then stops without touching them.
    virtual bool Released() const = 0;
    // Saves a chat reply in the chat log folder as prefix "_" time ".txt"; throws
    // plat::Exception when the file cannot be written.
    virtual void SaveChatGPTLog(const QString& prefix, const QString& text) = 0;
};
