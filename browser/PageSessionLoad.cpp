// What follows every load of the controlled page: the tokens in the page, the load-end
// script, the page's text and the request list file.
#include "browser/PageSessionLoad.h"

#include "browser/BrowserEvents.h"
#include "browser/GridExport.h"
#include "browser/NetworkMonitor.h"
#include "browser/PageFrames.h"
#include "browser/PageSession.h"
#include "core/JsonText.h"
#include "core/Log.h"
#include "core/ProgramFolders.h"
#include "core/TokenList.h"
#include "core/Tokens.h"
#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "platform/text/Replacing.h"

QString TokenScript(const QStringList* tokens) {
    QString script = QStringLiteral("window.__GV = window.__GV || {};\n");
    if (!tokens)
        return script;
    const TokenIndex index(*tokens);
    for (const QString& line : *tokens) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = line.left(eq);
        // Each value is a complete string literal, whatever characters it holds.
        script += QStringLiteral("window.__GV[") + JsonQuote(name) + QStringLiteral("] = ") +
                  JsonQuote(index.Value(name)) + QStringLiteral(";\n");
    }
    return script;
}

PageSession::PageSnapshot PageSession::CaptureCurrentPageSnapshot() {
    PageSnapshot snap;
    try {
        snap.Url =
            EvalJSById(QStringLiteral("(function(){  try { return String(location.href || ''); }  catch(e) { "
                                      "return ''; }})();"));
        snap.Title =
            EvalJSById(QStringLiteral("(function(){  try { return String(document.title || ''); }  catch(e) "
                                      "{ return ''; }})();"));
        snap.Html =
            EvalJSById(QStringLiteral("(function(){  try {    return (document && document.documentElement)  "
                                      "    ? String(document.documentElement.outerHTML || '')      : '';  }  "
                                      "catch(e) { return ''; }})();"));
        snap.Text = EvalJSById(
            QStringLiteral("(function(){  try {    return (document && document.body)      ? "
                           "String(document.body.innerText || '')      : '';  }  catch(e) { return "
                           "''; }})();"));
    } catch (const plat::Exception& e) {
        WriteLog(QStringLiteral("CaptureCurrentPageSnapshot Error: ") + e.message());
    }
    return snap;
}

bool PageSession::OnLoadEventFired() {
    try {
        WriteLog(QStringLiteral("OnLoadEventFired"));
        EvalJS(QStringLiteral(
            "console.log('[OnLoad start] typeof window.external        =', typeof "
            "window.external);console.log('[OnLoad start] typeof window.external?.ShowDevTools =',  "
            "window.external && typeof window.external.ShowDevTools);"));
        // Tokens, and the load-end script that they are expanded into, reach only documents
        // the operator opened: the one these scripts run in.
        const BridgeOrigins& origins = frames_.origins();
        const int execContextId = frames_.ExecContextId();
        const QString target = execContextId != 0 ? origins.OriginOfContext(execContextId)
                                                  : OriginOfUrl(origins.CurrentMainFrameUrl());
        const bool trusted = origins.IsTrustedOrigin(target);
        if (trusted)
            ExecJS(TokenScript(tokens_.FTokens.get()));
        else
            WriteLog(QStringLiteral("OnLoadEventFired: tokens not copied to ") +
                     origins.CurrentMainFrameUrl());
        if (!FLoadEndJS.isEmpty()) {
            if (trusted)
                IncludeJS(FLoadEndJS);
            else
                WriteLog(QStringLiteral("OnLoadEventFired: LoadEndJS not run in ") +
                         origins.CurrentMainFrameUrl());
        }
        EvalJS(QStringLiteral(
            "console.log('[After LoadEnd] typeof window.external        =', typeof "
            "window.external);console.log('[After LoadEnd] typeof window.external?.ShowDevTools =',  "
            "window.external && typeof window.external.ShowDevTools);"));
        const PageSnapshot snap = CaptureCurrentPageSnapshot();
        PageText = plat::CrLfLineBreaks(snap.Text);
        events_.PageTextRead(PageText);
        const QString outputDir = folders_.exe + QStringLiteral("output/");
        if (!plat::DirExists(outputDir) && !plat::ForceDirectories(outputDir))
            throw plat::Exception(QStringLiteral("Cannot create folder \"%1\"").arg(outputDir));
        SaveGridAsTsv(network_.grid, outputDir + QStringLiteral("text.txt"));
        return true;
    } catch (const plat::Exception& e) {
        // Logged; the waiting step is not released (the watchdog may still end it).
        WriteLog(QStringLiteral("OnLoadEventFired Error: ") + e.message());
    }
    return false;
}
