#pragma once
// One run of a command handler: the owners and the parsed command text.
#include "commands/NativeCommandOwners.h"

#include <QString>
#include <QStringList>

struct CommandCall {
    const NativeCommandOwners& owners;
    const QString& text;      // the command text after its pass through the system code page
    const QStringList& pairs; // its name=value lines

    void log(const QString& line) const;
    // Lets the window messages that wait for the main thread run, as a nested wait of the
    // connection, so that a close arriving meanwhile is put off until the pump has returned.
    // Nothing runs once the waits are abandoned (the window is closing).
    void pumpMessages() const;
    bool abandoned() const;
};

// A line of the commands' log: to the owners' writeLogLine when they have one, else the program's log.
void WriteCommandLog(const NativeCommandOwners& owners, const QString& line);

// A handler gets the value of its key, break codes already replaced, and raises
// plat::Exception when it fails.
using CommandHandler = void (*)(CommandCall& call, const QString& value);
