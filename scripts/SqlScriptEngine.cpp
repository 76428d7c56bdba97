#include "scripts/SqlScriptEngine.h"

#include "core/TokenList.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/process/Termination.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "scripts/SqlChatCall.h"
#include "scripts/SqlScriptHost.h"
#include "scripts/SqlScriptText.h"

namespace {

const QString kTimer2Column = QStringLiteral("cmd_Timer2->Enabled");
const QString kTimer3Column = QStringLiteral("cmd_Timer3->Enabled");
const QString kMemoColumn = QStringLiteral("cmd_Memo3->Text");
const QString kChatColumn = QStringLiteral("cmd_ChatGPT");
const QString kStopped = QStringLiteral("the script was stopped by the termination request");

// A termination request ends the run where it stands: no further piece, row or column.
void StopIfTerminating() {
    if (plat::TerminationRequested())
        throw plat::Exception(kStopped);
}

// A cell as the script sees it: through the system code page (characters it lacks
// are lost), a NULL as empty text, trimmed.
QString CellText(const plat::MySqlResult& rows, int column) {
    return plat::TrimControl(plat::KeepSystemRepresentable(rows.Value(column)));
}

} // namespace

SqlScriptEngine::SqlScriptEngine(plat::MySqlConnection& connection, TokenList& tokens, SqlScriptHost& host,
                                 SqlChatCall& chat)
    : connection_(connection), tokens_(tokens), host_(host), chat_(chat),
      watch_([this] { connection_.CancelRunningQuery(); }) {}

// Tags become token values escaped for a string literal by the connection itself,
// so a value placed in quotes stays one value whatever it holds.
QString SqlScriptEngine::Expand(const QString& text) {
    const auto value = tokens_.ValueLookup();
    return ExpandSqlTags(text,
                         [this, &value](const QString& name) { return connection_.Escape(value(name)); });
}

void SqlScriptEngine::Pump() {
    StopIfTerminating();
    host_.ProcessMessages();
    if (host_.Released())
        throw plat::Exception(QStringLiteral("the main window has closed"));
    StopIfTerminating();
}

int SqlScriptEngine::ExecuteSQL(const QString& script) {
    QString text = script;
    if (!connection_.IsOpen()) {
        host_.WriteLogLine(QStringLiteral("MySQL1->ExecuteSQL:Error MySQL connection is not open SQL=") +
                           text);
        return 1;
    }
    try {
        host_.WriteLogLine(QStringLiteral("MySQL1->ExecuteSQL:Start"));
        text = ReplaceHashSeparators(text);
        const QStringList pieces = SplitSqlPieces(text);
        for (const QString& piece : pieces) {
            Pump();
            text = plat::TrimControl(Expand(piece));
            host_.WriteLogLine(text);
            if (text.isEmpty())
                continue;
            if (HasSqlPrefix(text, QLatin1StringView("select"))) {
                text = Expand(text);
                plat::MySqlResult rows = connection_.Stream(text, plat::TerminationRequested);
                StopIfTerminating();
                if (ReadRows(rows) == RowsEnd::Stop)
                    break;
                continue;
            }
            if (HasSqlPrefix(text, QLatin1StringView("notexec_")))
                continue;
            text = plat::TrimControl(Expand(text));
            if (text.isEmpty())
                continue;
            if (HasSqlPrefix(text, QLatin1StringView("exit")))
                break;
            if (HasSqlPrefix(text, QLatin1StringView("notexec_")))
                continue;
            connection_.Execute(text, plat::TerminationRequested);
            StopIfTerminating();
        }
        host_.WriteLogLine(QStringLiteral("MySQL1->ExecuteSQL:End"));
        return 0;
    } catch (const plat::Exception& e) {
        // A statement the request ended fails with the server's own words: the log says why.
        const QString message = plat::TerminationRequested() ? kStopped : e.message();
        host_.WriteLogLine(QStringLiteral("MySQL1->ExecuteSQL:Error ") + message + QStringLiteral(" SQL=") +
                           text);
        return 1;
    }
}

SqlScriptEngine::RowsEnd SqlScriptEngine::ReadRows(plat::MySqlResult& rows) {
    // Column names pass through the system code page like the values.
    QStringList names;
    for (const QString& name : rows.ColumnNames())
        names << plat::KeepSystemRepresentable(name);
    while (rows.Next()) {
        for (int i = 0; i < names.size(); ++i)
            Pump();
        for (int i = 0; i < names.size(); ++i) {
            Pump();
            const QString& name = names.at(i);
            const QString value = CellText(rows, i);
            if ((name == kTimer2Column || name == kTimer3Column) && value == QLatin1String("false"))
                return RowsEnd::Stop;
            if (name == kMemoColumn)
                host_.SetMemo1Text(value);
            if (name == kChatColumn)
                chat_.ChatGPT1(value);
            if (name.contains(QLatin1String("tok_")))
                tokens_.SetToken(name, value);
        }
    }
    return RowsEnd::Continue;
}
