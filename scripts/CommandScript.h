#pragma once
// Parsing of command scripts (cmd.txt).
#include "scripts/Command.h"

#include <QString>

// The integer conversion of script values: optional sign, then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X"; anything else, and a number
// outside the 32-bit range, gives the default.
int ParseScriptInteger(const QString& text, int defaultValue);

// The steps of one script text, each non-sleep step followed by a sleep of
// defaultSleep milliseconds when defaultSleep is at least 1.
CommandList ParseCommandScript(const QString& text, int defaultSleep);

// Adds the step, and after a non-sleep step a sleep of defaultSleep milliseconds when
// defaultSleep is at least 1.
void AppendCommandStep(CommandList& list, const Command& step, int defaultSleep);
