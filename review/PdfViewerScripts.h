#pragma once
// The scripts evaluated inside the PDF viewer's document and the reading of their replies.
#include <QString>

// Selects the whole document through the viewer's controller and settles with
// {ok,textLen,text,replyType,messageId}, or {ok:false,error} when the viewer cannot be used.
// At most 15 reads of the selection with 300 ms between them.
QString BuildPdfViewerTextScript();
// The longest the text script runs when it never sees text (15 reads, 15 pauses, and the
// viewer's answers).
inline constexpr int kPdfViewerTextScriptMs = 5000;

// Settles once the viewer's element has its controller and has finished loading its
// document, with the load state ("success", "failed", or "unknown" when the viewer tells
// none), or with "waiting" when waitMs pass first.
QString BuildPdfViewerReadyScript(int waitMs);

// Runtime.evaluate of the expression on the session, by value, its promise awaited.
QString ViewerEvalRequest(int id, const QString& sessionId, const QString& expression);

// The string value of an evaluation reply; empty when it has none.
QString EvalReplyString(const QString& reply);
// True when the reply carries a viewer result of a whole run that saw no text ("ok" false
// and no "error").
bool ViewerReplyWithoutText(const QString& reply);
// The reply as the log shows it: a viewer result's text is left out (its "textLen" stays).
QString EvalReplyForLog(const QString& reply);
