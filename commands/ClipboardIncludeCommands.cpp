// Clipboard, include and timer-script commands.
#include "commands/CommandGroups.h"
#include "platform/text/Exception.h"
#include "platform/ui/Clipboard.h"
#include "shell/TextFiles.h"

void Clipboard1SetText(CommandCall&, const QString& value) {
    plat::SetClipboardText(value);
}

void execScriptCommand(CommandCall& call, const QString& value) {
    if (!call.owners.includeScript)
        throw plat::Exception(QStringLiteral("include scripts are not available"));
    call.owners.includeScript(value);
}

void ExecTimerScriptFile1(CommandCall& call, const QString& value) {
    // The fields serve this log line only: no timer is started.
    const QString bar = QStringLiteral("|");
    call.log(QStringLiteral("ExecuteNative - ExecTimerScriptFile1=") + value + QLatin1Char(' ') +
             GetDelimitedField(value, bar, 0) + bar + GetDelimitedField(value, bar, 1) + bar +
             GetDelimitedField(value, bar, 2));
}
