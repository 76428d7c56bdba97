#pragma once
// The order in which the native commands are tried: the first row whose key selects it runs,
// alone; when none does, the interpreter's fallback runs.
#include "commands/CommandCall.h"

#include <QString>
#include <QStringList>
#include <span>

enum class BreakCode { None, Html, Bracket };  // "<br>" or "[br]" becomes CR LF
enum class Selection { NonEmpty, ExactlyOne }; // a non-empty value, or exactly "1"
enum class FirstLogLine { KeyAndValue, KeyAlone, KeyAndPairs };

struct ChainRow {
    const char16_t* key;
    BreakCode breaks;
    Selection selection;
    FirstLogLine logLine;
    CommandHandler run;
};

std::span<const ChainRow> CommandChain();
// The first row that the command's pairs select; nullptr for the fallback.
const ChainRow* SelectChainRow(const QStringList& pairs);
// The row's value as its handler gets it.
QString RowValue(const ChainRow& row, const QStringList& pairs);
// The row's first log line for that value.
QString RowLogLine(const ChainRow& row, const QString& value, const QStringList& pairs);
