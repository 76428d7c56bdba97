#pragma once
// The main window's side of the SQL script engine: its log, the hidden echo memo, the
// message pump, its end and the chat log.
#include "scripts/SqlScriptHost.h"

class TForm1;

class FormSqlHost : public SqlScriptHost {
  public:
    explicit FormSqlHost(TForm1& form) : form_(form) {}

    void WriteLogLine(const QString& text) override;
    void SetMemo1Text(const QString& text) override;
    void ProcessMessages() override;
    bool Released() const override;
    void SaveChatGPTLog(const QString& prefix, const QString& text) override;

  private:
    TForm1& form_;
};
