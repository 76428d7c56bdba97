/*
 * Holds the two scripts that run in the viewer's document, wraps a script in a Runtime.evaluate
 * request, and reads the replies. The ready script is meant to run first, since text selected
 * before the document has loaded stays empty. The reply readers all look at the same nested value
 * and treat an unreadable reply as having none.
 */
#include "review/PdfViewerScripts.h"

#include "core/JsonText.h"
#include "platform/json/Json.h"

QString BuildPdfViewerTextScript() {
    // Focus errors are ignored, but a failing selectAll ends the script with an error. The longest
    // text seen is kept, and reading stops once two successive non-empty reads have the same
    // length. Lengths 0, 120, 300, 300 stop at the fourth read, after three pauses. A read that
    // throws uses up its turn, and text that never settles still counts as ok.
    return QStringLiteral(
        "(async()=>{const sleep=(ms)=>new Promise((r)=>setTimeout(r,ms));"
        "const viewer=document.querySelector('pdf-viewer');"
        "if(!viewer){return{ok:false,error:'pdf-viewer not found'};}"
        "const c=viewer.currentController;"
        "if(!c){return{ok:false,error:'currentController not found'};}"
        "const plugin=viewer.shadowRoot?viewer.shadowRoot.querySelector('#plugin'):null;"
        "if(!plugin){return{ok:false,error:'plugin not found'};}"
        "try{viewer.focus();}catch(e){}try{plugin.focus();}catch(e){}"
        "try{c.selectAll();}catch(e){return{ok:false,error:'selectAll failed: '+String(e)};}"
        "let bestText='';let lastLen=-1;let stableCount=0;let replyType='';let messageId='';"
        "for(let i=0;i<15;i++){try{const r=await c.getSelectedText();"
        "const t=(r&&r.selectedText)?String(r.selectedText):'';"
        "if(t.length>bestText.length){bestText=t;}"
        "if(r&&r.type){replyType=String(r.type);}"
        "if(r&&r.messageId!==null&&r.messageId!==undefined){messageId=String(r.messageId);}"
        "if(t.length>0){if(t.length===lastLen){stableCount++;}else{stableCount=0;}lastLen=t.length;"
        "if(stableCount>=1){break;}}}catch(e){}await sleep(300);}"
        "return{ok:bestText.length>0,textLen:bestText.length,text:bestText,replyType:replyType,"
        "messageId:messageId};})()");
}

// One deadline covers both the wait for the element's definition and the polling. The viewer is
// checked before the deadline, so a wait of 0 still reports a viewer that is ready. Polls are 25
// ms apart, the last one shortened: with 40 ms left it sleeps 25, then about 15.
QString BuildPdfViewerReadyScript(int waitMs) {
    // The element is defined once the viewer's code has run; its load state is the viewer's
    // own and may be missing in other browser versions, which the caller allows for.
    return QStringLiteral(
               "(async()=>{const end=Date.now()+%1;const left=()=>Math.max(0,end-Date.now());"
               "const sleep=(ms)=>new Promise((r)=>setTimeout(r,ms));"
               "if(window.customElements){await Promise.race([customElements.whenDefined('pdf-viewer'),"
               "sleep(left())]);}"
               "for(;;){const v=document.querySelector('pdf-viewer');const s=v?v.loadState_:undefined;"
               "if(v&&v.currentController&&s!=='loading'){return s===undefined?'unknown':String(s);}"
               "if(left()<=0){return 'waiting';}await sleep(Math.min(25,left()));}})()")
        .arg(qMax(0, waitMs));
}

// Both scripts are async functions: without awaitPromise the reply would describe the promise, and
// without returnByValue an object result would come back as a handle instead of its members.
QString ViewerEvalRequest(int id, const QString& sessionId, const QString& expression) {
    return QStringLiteral("{\"id\":") + QString::number(id) + QStringLiteral(",\"sessionId\":") +
           JsonQuote(sessionId) +
           QStringLiteral(",\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":") +
           JsonQuote(expression) + QStringLiteral(",\"returnByValue\":true,\"awaitPromise\":true}}");
}

namespace {

// result.result.value of an evaluation reply, or null.
const plat::json::Value* evalValue(const plat::json::Value& doc) {
    // The outer "result" belongs to the protocol reply, the inner one describes the evaluated
    // value. A missing outer one is handed on as null.
    const plat::json::Value* inner =
        JsonMemberObject(JsonMemberObject(&doc, QStringLiteral("result")), QStringLiteral("result"));
    return inner ? inner->find(u"value") : nullptr;
}

} // namespace

QString EvalReplyString(const QString& reply) {
    const auto doc = plat::json::Parse(reply);
    // The pointer leads into the parsed document, which must therefore stay alive while the value
    // is read.
    const plat::json::Value* value = doc ? evalValue(*doc) : nullptr;
    return (value && value->isString()) ? value->stringValue() : QString();
}

bool ViewerReplyWithoutText(const QString& reply) {
    const auto doc = plat::json::Parse(reply);
    const plat::json::Value* value = doc ? evalValue(*doc) : nullptr;
    // An "error" member means that the script gave up early, and an unreadable reply tells nothing
    // about the text; neither counts as an empty run, so the caller does not select again.
    if (!value || !value->isObject() || value->find(u"error"))
        return false;
    const plat::json::Value* ok = value->find(u"ok");
    return ok && ok->isBool() && !ok->boolValue();
}

QString EvalReplyForLog(const QString& reply) {
    const auto doc = plat::json::Parse(reply);
    const plat::json::Value* value = doc ? evalValue(*doc) : nullptr;
    // Replies without a "text" member, such as the ready script's or a protocol error, are logged
    // whole.
    if (!value || !value->isObject() || !value->find(u"text"))
        return reply;
    plat::json::Value shown = plat::json::Value::Object();
    for (const auto& [name, member] : value->members()) {
        if (name != QLatin1String("text"))
            shown.insert(name, member);
    }
    return QStringLiteral("viewer result ") + plat::json::ToJson(shown) +
           QStringLiteral(" (text not logged)");
}
