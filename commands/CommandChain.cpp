/*
 * Holds the fixed table of native commands and answers three questions about it: which row a
 * command text selects, what value its handler gets, and how its first log line reads. The caller
 * selects a row first, then passes that row to RowValue and the resulting value to RowLogLine. The
 * table is constant, so nothing changes between calls.
 */
#include "commands/CommandChain.h"

#include "commands/CommandGroups.h"
#include "commands/CommandText.h"
#include "platform/text/Text.h"

namespace {

using enum BreakCode;
using enum Selection;
using enum FirstLogLine;

// Row order is priority, whatever the order in the text: "execSQLFile=a&SaveLog1=b" runs SaveLog1
// only. Moving a row changes which command wins when a text names several.
const ChainRow kChain[] = {
    {u"LoadFromFile1", None, NonEmpty, KeyAndValue, LoadFromFile1},
    {u"SaveLog1", None, NonEmpty, KeyAndValue, SaveLog1},
    {u"execScript007", Html, NonEmpty, KeyAndValue, execScript007},
    {u"execScript008", Html, NonEmpty, KeyAndValue, execScript008},
    {u"execScript009", Html, NonEmpty, KeyAndValue, execScript009},
    {u"execScript011", Html, NonEmpty, KeyAndValue, execScript011},
    {u"execScript012", Html, NonEmpty, KeyAndValue, execScript012},
    {u"execScript010", Html, NonEmpty, KeyAndValue, execScript010},
    {u"execScript006", Html, NonEmpty, KeyAndValue, execScript006},
    {u"execScript005", Html, NonEmpty, KeyAndValue, execScript005},
    {u"CDP_InsertText", Html, NonEmpty, KeyAndValue, CDP_InsertTextCommand},
    {u"CDP_MouseClick", Html, NonEmpty, KeyAndValue, CDP_MouseClickCommand},
    {u"CDP_KeyEvent", Html, NonEmpty, KeyAndValue, CDP_KeyEventCommand},
    {u"Browser2Close", None, NonEmpty, KeyAlone, Browser2Close},
    {u"Clipboard1SetText", Bracket, NonEmpty, KeyAndValue, Clipboard1SetText},
    {u"execScript", None, NonEmpty, KeyAndValue, execScriptCommand},
    {u"ExecTimerScriptFile1", None, NonEmpty, KeyAndValue, ExecTimerScriptFile1},
    {u"SetToken", None, ExactlyOne, KeyAndPairs, SetTokenCommand},
    {u"execSQLFile", None, NonEmpty, KeyAndValue, execSQLFile},
};

} // namespace

std::span<const ChainRow> CommandChain() {
    return kChain;
}

// The pointer leads into the constant table, so it stays valid for the whole run and must not be
// deleted.
const ChainRow* SelectChainRow(const QStringList& pairs) {
    for (const ChainRow& row : kChain) {
        const QString value = CommandValue(pairs, QString::fromUtf16(row.key));
        // "SetToken=0" does not select its row, so the search goes on to execSQLFile and may end
        // in the fallback.
        const bool selected = row.selection == ExactlyOne ? value == QLatin1String("1") : !value.isEmpty();
        if (selected)
            return &row;
    }
    return nullptr;
}

// Selection has tested the raw value; break codes are replaced only here, so "a<br>b" reaches an
// Html row's handler as two lines.
QString RowValue(const ChainRow& row, const QStringList& pairs) {
    const QString value = CommandValue(pairs, QString::fromUtf16(row.key));
    switch (row.breaks) {
    case Html:
        return ReplaceBreakCode(value, u"<br>");
    case Bracket:
        return ReplaceBreakCode(value, u"[br]");
    case None:
        break;
    }
    return value;
}

QString RowLogLine(const ChainRow& row, const QString& value, const QStringList& pairs) {
    QString line = QStringLiteral("ExecuteNative - ") + QString::fromUtf16(row.key) + QLatin1Char('=');
    switch (row.logLine) {
    case KeyAndValue:
        return line + value;
    case KeyAndPairs:
        // The value of such a row is just the "1" that selected it, so the log line carries all
        // pairs instead.
        return line + plat::JoinLinesCrLf(pairs);
    case KeyAlone:
        break;
    }
    return line;
}
