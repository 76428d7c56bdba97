// Clipboard, include and timer-script commands.
#include "browser/PageSession.h"
#include "commands/CommandGroups.h"
#include "core/FolderFiles.h"
#include "core/TextFiles.h"
#include "platform/text/Exception.h"
#include "platform/ui/Clipboard.h"

void Clipboard1SetText(CommandCall&, const QString& value) {
    plat::SetClipboardText(value);
}

void execScriptCommand(CommandCall& call, const QString& value) {
    // The page names a file of the include folder only; a missing one is refused with the
    // bridge's own execScript answer.
    const std::optional<QString> path = FileInFolder(call.owners.folders.include, value);
    if (!call.owners.page)
        throw plat::Exception(QStringLiteral("no page session"));
    if (!path)
        throw plat::Exception(QStringLiteral("script file not found: ") + value);
    call.owners.page->IncludeJS(IncludeRelativeName(value));
}

void ExecTimerScriptFile1(CommandCall& call, const QString& value) {
    // The fields serve this log line only: no timer is started.
    const QString bar = QStringLiteral("|");
    call.log(QStringLiteral("ExecuteNative - ExecTimerScriptFile1=") + value + QLatin1Char(' ') +
             GetDelimitedField(value, bar, 0) + bar + GetDelimitedField(value, bar, 1) + bar +
             GetDelimitedField(value, bar, 2));
}
