#pragma once
// The native command interpreter: runs the name=value command texts of page scripts.
#include "commands/NativeCommandOwners.h"

struct CommandCall;

#include <QString>
#include <optional>

class NativeCommandInterpreter {
  public:
    explicit NativeCommandInterpreter(NativeCommandOwners given);

    // Runs at most one command of the text, chosen by the command chain, or the fallback that
    // echoes the text in the memo. Never throws: a failure leaves "err" in the memo and is
    // returned as its reason. Nested calls (while a command lets window messages run) are safe.
    std::optional<QString> ExecuteNative(const QString& text);

    // What it is handed.
    NativeCommandOwners owners;

  private:
    void runFallback(CommandCall& call);
    QString fail(const QString& reason);
};
