#pragma once
// The handlers of the native commands, one group to a file.
#include "commands/CommandCall.h"

// Log and housekeeping commands.
void LoadFromFile1(CommandCall& call, const QString& value);
void SaveLog1(CommandCall& call, const QString& value);
void execScript007(CommandCall& call, const QString& value);
void execScript008(CommandCall& call, const QString& value);
void execScript005(CommandCall& call, const QString& value);
void Browser2Close(CommandCall& call, const QString& value);

// Keystroke and window commands.
void execScript009(CommandCall& call, const QString& value);
void execScript011(CommandCall& call, const QString& value);
void execScript012(CommandCall& call, const QString& value);
void execScript010(CommandCall& call, const QString& value);
void execScript006(CommandCall& call, const QString& value);

// Page input commands.
void CDP_InsertTextCommand(CommandCall& call, const QString& value);
void CDP_MouseClickCommand(CommandCall& call, const QString& value);
void CDP_KeyEventCommand(CommandCall& call, const QString& value);

// Clipboard, include and timer-script commands.
void Clipboard1SetText(CommandCall& call, const QString& value);
void execScriptCommand(CommandCall& call, const QString& value);
void ExecTimerScriptFile1(CommandCall& call, const QString& value);

// Token and SQL commands, and the SQL run of the fallback.
void SetTokenCommand(CommandCall& call, const QString& value);
void execSQLFile(CommandCall& call, const QString& value);
void RunFallbackSql(CommandCall& call);
