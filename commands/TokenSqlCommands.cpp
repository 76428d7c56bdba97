// Token and SQL commands.
#include "commands/CommandGroups.h"
#include "commands/CommandText.h"
#include "core/FolderFiles.h"
#include "core/TokenList.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"

#include <QHash>

namespace {

// The engine's run of a script and its result; throws when no engine is wired.
int ExecuteSql(const CommandCall& call, const QString& script) {
    if (!call.owners.executeSql)
        throw plat::Exception(QStringLiteral("the SQL script engine is not available"));
    return call.owners.executeSql(script);
}

// A script that the engine ended with a failure (its ":Error" line is in the log) fails the
// command, so the page learns of it.
void RunSql(const CommandCall& call, const QString& script) {
    if (ExecuteSql(call, script) != 0)
        throw plat::Exception(QStringLiteral("the SQL script failed (see the log)"));
}

// The file as the engine gets it: decoded by its byte-order mark (the system code page
// without one), every line ended by CR LF, and once through the system code page.
QString SqlScriptText(const QByteArray& bytes) {
    return CommandTextCopy(plat::JoinLinesCrLf(plat::SplitLines(plat::DecodeByBom(bytes).text)));
}

// The value of each name's first pair, names compared without regard to case, as every key
// of a command text is read: taken in one pass, so a long text costs no more than its length.
QHash<QString, QString> FirstPairValues(const QStringList& pairs) {
    QHash<QString, QString> first;
    for (const QString& line : pairs) {
        const QString name = PairName(line).toCaseFolded();
        if (!first.contains(name))
            first.insert(name, PairValue(line));
    }
    return first;
}

} // namespace

void SetTokenCommand(CommandCall& call, const QString&) {
    TokenList* tokens = call.owners.tokens;
    if (!tokens)
        throw plat::Exception(QStringLiteral("no token list"));
    const QHash<QString, QString> values = FirstPairValues(call.pairs);
    for (const QString& line : call.pairs) {
        // Calls handled here see the tokens stored so far; this call's lines are its own.
        call.pumpMessages();
        if (call.abandoned())
            return; // the window is closing
        // Every pair of a name stores the name's first value, under its own spelling. A token
        // that cannot be stored is dropped there, and the next line follows.
        const QString name = PairName(line);
        tokens->SetToken(name, values.value(name.toCaseFolded()));
    }
}

void execSQLFile(CommandCall& call, const QString& value) {
    const ProgramFolders& folders = call.owners.folders;
    auto bytes = ReadFileInFolder(folders.include, value);
    if (!bytes)
        bytes = ReadFileInFolder(folders.exe, value);
    // No file in either folder: the engine runs the empty script.
    RunSql(call, bytes ? SqlScriptText(*bytes) : QString());
}

void RunFallbackSql(CommandCall& call) {
    // The command text carries no script of its own: the engine gets the empty one. Its result
    // is not looked at (a failure is in the log), and the fallback's echo follows.
    ExecuteSql(call, QString());
}
