// The bridge method that runs a script file of the include folder in the page.
#include "bridge/IncludeScript.h"
#include "browser/Evaluation.h"
#include "browser/Session.h"
#include "browser/Transport.h"
#include "platform/text/Exception.h"
#include "shell/Globals.h"
#include "shell/Log.h"
#include "shell/MainWindow.h"
#include "shell/TextFiles.h"

#include <QFileInfo>

QString TForm1::execScript(const QString& name) {
    try {
        WriteLog(QStringLiteral("execScript ") + name);
        if (name.isEmpty())
            return {};
        const QString relative = IncludeRelativeName(name);
        if (!IncludeNameAllowed(relative))
            return QStringLiteral("path not allowed: ") + name;
        const QString path = g_IncludeDir + relative;
        const QFileInfo file(path);
        if (!file.isFile())
            return QStringLiteral("script file not found: ") + name;
        const QString text = ::ReadTextFile(path);
        // Nothing came out of a file that has bytes: unreadable, or not UTF-8.
        if (text.isEmpty() && file.size() > 0)
            return QStringLiteral("script file not readable: ") + name;
        // The tags are expanded before the evaluation waits, so calls handled during
        // the wait cannot change this script.
        EvalJS(g_CDPSocket, StrGSession1, ExpandTokens(text));
        return {};
    } catch (const plat::Exception& e) {
        return ScriptErrorMessage(e.message());
    }
}
