// The bridge method that runs a script file of the include folder in the page.
#include "bridge/IncludeScript.h"
#include "bridge/PageBridge.h"
#include "browser/PageSession.h"
#include "core/FolderFiles.h"
#include "core/Log.h"
#include "core/ProgramFolders.h"
#include "core/TextFiles.h"
#include "core/TokenList.h"
#include "platform/text/Exception.h"

#include <QFileInfo>

QString PageBridge::execScript(const QString& name) {
    try {
        WriteLog(QStringLiteral("execScript ") + name);
        if (name.isEmpty())
            return {};
        // The guard of the native commands: a name that leaves the include folder, a link
        // out of it included, is refused with the same text.
        const auto path = FileInFolder(owners.folders.include, name);
        if (!path)
            return QStringLiteral("script file not found: ") + name;
        const QString text = ReadTextFile(*path);
        // Nothing came out of a file that has bytes: unreadable, or not UTF-8.
        if (text.isEmpty() && QFileInfo(*path).size() > 0)
            return QStringLiteral("script file not readable: ") + name;
        // The tags are expanded before the evaluation waits, so calls handled during
        // the wait cannot change this script.
        owners.page.EvalJS(owners.tokens.ExpandTokens(text));
        return {};
    } catch (const plat::Exception& e) {
        return ScriptErrorMessage(e.message());
    }
}
