// What follows every load of the controlled page: the tokens in the page, the load-end
// script, the page's text, the request list file, and the waiting step released.
#include "browser/PageLoad.h"

#include "bridge/Origins.h"
#include "browser/Evaluation.h"
#include "browser/GridExport.h"
#include "browser/MessageProcessing.h"
#include "browser/Session.h"
#include "browser/Transport.h"
#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "shell/Globals.h"
#include "shell/JsonText.h"
#include "shell/Log.h"
#include "shell/MainWindow.h"
#include "shell/Tokens.h"
#include "shell/WindowMessageIds.h"

#include <QPlainTextEdit>

QString g_PageText;

// Builds one assignment per token line, after a first line that keeps an existing window.__GV and
// its entries. A null list gives just that first line. The name ends at the first "=", so "a=b=c"
// sets the entry "a"; the value is fetched by name through TokenValue, not cut from the line.
QString TokenScript(const QStringList* tokens) {
    QString script = QStringLiteral("window.__GV = window.__GV || {};\n");
    if (!tokens)
        return script;
    for (const QString& line : *tokens) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1) and lines with an empty name (0).
        if (eq <= 0)
            continue;
        const QString name = line.left(eq);
        // Each value is a complete string literal, whatever characters it holds.
        script += QStringLiteral("window.__GV[") + JsonQuote(name) + QStringLiteral("] = ") +
                  JsonQuote(TokenValue(*tokens, name)) + QStringLiteral(";\n");
    }
    return script;
}

TForm1::PageSnapshot TForm1::CaptureCurrentPageSnapshot() {
    PageSnapshot snap;
    try {
        snap.Url =
            EvalJSById(g_CDPSocket, StrGSession1,
                       QStringLiteral("(function(){  try { return String(location.href || ''); }  catch(e) { "
                                      "return ''; }})();"));
        snap.Title =
            EvalJSById(g_CDPSocket, StrGSession1,
                       QStringLiteral("(function(){  try { return String(document.title || ''); }  catch(e) "
                                      "{ return ''; }})();"));
        snap.Html =
            EvalJSById(g_CDPSocket, StrGSession1,
                       QStringLiteral("(function(){  try {    return (document && document.documentElement)  "
                                      "    ? String(document.documentElement.outerHTML || '')      : '';  }  "
                                      "catch(e) { return ''; }})();"));
        snap.Text = EvalJSById(
            g_CDPSocket, StrGSession1,
            QStringLiteral("(function(){  try {    return (document && document.body)      ? "
                           "String(document.body.innerText || '')      : '';  }  catch(e) { return "
                           "''; }})();"));
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("CaptureCurrentPageSnapshot Error: ") + e.message());
    }
    return snap;
}

void TForm1::OnLoadEventFired() {
    ++FLoadEvents;
    try {
        WriteLog(QStringLiteral("OnLoadEventFired"));
        EvalJS(g_CDPSocket, StrGSession1,
               QStringLiteral(
                   "console.log('[OnLoad start] typeof window.external        =', typeof "
                   "window.external);console.log('[OnLoad start] typeof window.external?.ShowDevTools =',  "
                   "window.external && typeof window.external.ShowDevTools);"));
        // Tokens reach only documents the operator opened: the one the token script runs in.
        const QString target =
            g_ExecContextId != 0 ? OriginOfContext(g_ExecContextId) : OriginOfUrl(CurrentMainFrameUrl());
        if (IsTrustedOrigin(target))
            ExecJS(TokenScript(FTokens.get()));
        else
            WriteLog(QStringLiteral("OnLoadEventFired: tokens not copied to ") + CurrentMainFrameUrl());
        if (!FLoadEndJS.isEmpty())
            IncludeJS(FLoadEndJS);
        EvalJS(g_CDPSocket, StrGSession1,
               QStringLiteral(
                   "console.log('[After LoadEnd] typeof window.external        =', typeof "
                   "window.external);console.log('[After LoadEnd] typeof window.external?.ShowDevTools =',  "
                   "window.external && typeof window.external.ShowDevTools);"));
        const PageSnapshot snap = CaptureCurrentPageSnapshot();
        QString text = snap.Text;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        g_PageText = text;
        Memo2->setPlainText(g_PageText);
        const QString outputDir = g_ExeDir + QStringLiteral("output/");
        if (!plat::DirExists(outputDir) && !plat::ForceDirectories(outputDir))
            throw plat::Exception(QStringLiteral("Cannot create folder \"%1\"").arg(outputDir));
        SaveGridAsTsv(this, StringDBGrid1, outputDir + QStringLiteral("text.txt"));
    } catch (const plat::Exception& e) {
        // Logged, and the waiting step is released all the same: a page whose handling
        // failed must not stop the script.
        WriteLog(QStringLiteral("OnLoadEventFired Error: ") + e.message());
    }
    // The blank page of a navigation's reset ends no wait.
    if (FStepWaiting && !FMonitorResetting) {
        FStepWaiting = false;
        if (WaitTimer->enabled())
            WaitTimer->setEnabled(false);
        PostToMainWindow(WM_APP_ADVANCE);
    }
}
