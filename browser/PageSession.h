#pragma once
// The attached page's flat session: its target and session ids, and every command,
// evaluation, navigation and include script sent on it, with what follows each page load.
// The page's frames and contexts are PageFrames'; the browser's start and close
// BrowserSession's.
#include <QString>

class BrowserEvents;
class DevToolsConnection;
class NetworkMonitor;
class PageFrames;
class TokenList;
struct ProgramFolders;

// The settings of the section Browser the session uses.
struct PageSettings {
    QString loadEndJS; // LoadEndJS
};

class PageSession {
  public:
    // folders: read when a script or a page load needs them, not before.
    PageSession(DevToolsConnection& connection, PageFrames& frames, TokenList& tokens,
                NetworkMonitor& network, BrowserEvents& events, const ProgramFolders& folders,
                const PageSettings& settings = {});

    // The attached page's flat session id and target id; empty until the attach.
    const QString& SessionId() const { return StrGSession1; }
    const QString& TargetId() const { return PageTargetId; }
    // The page attached (by the browser's start), or none (both empty).
    void Attach(const QString& targetId, const QString& sessionId) {
        PageTargetId = targetId;
        StrGSession1 = sessionId;
    }
    const QString& LoadEndJS() const { return FLoadEndJS; }
    const QString& LastPageText() const { return PageText; }

    // Sends a command on the page session without waiting; params must be JSON text.
    void SendSessionCommand(const QString& method, const QString& params);
    // A command on the page session with the next general id (navigation and the network
    // monitor's commands); params must be JSON text.
    QString SessionRequest(const QString& method, const QString& params);
    // The same with an id of the caller's.
    QString SessionRequest(int id, const QString& method, const QString& params) const;
    // Sends the page to the URL (the navigation of a URL step and of the address field).
    void NavigateTo(const QString& url);
    // The address of the last navigation when id is its reply's id, else empty text.
    QString NavigationOfReply(int id) const { return id == navigationReplyId_ ? navigationUrl_ : QString(); }

    // The script's value as text; throws "JS exception: " + the reply when it throws.
    QString EvalJS(const QString& script);
    QString EvalJSById(const QString& script);
    // Evaluates without waiting, in the context of the last trusted caller.
    void ExecJS(const QString& script);
    // Evaluates an include-folder script with its tags expanded; failures are dropped.
    void IncludeJS(const QString& name);

    struct PageSnapshot {
        QString Url, Title, Html, Text;
    };
    PageSnapshot CaptureCurrentPageSnapshot();
    // What follows every page load: tokens into the page, the load-end script, the page's
    // text and the request list file. Logs its failures; false when one stopped it.
    bool OnLoadEventFired();

  private:
    QString StrGSession1;       // the attached page's flat session id
    QString PageTargetId;       // the attached page's target id
    QString FLoadEndJS;         // the include script run after every page load
    QString PageText;           // the last loaded page's text, CR LF line ends
    int navigationReplyId_ = 0; // the last navigation's request id, its reply tells whether it failed
    QString navigationUrl_;     // and its address
    DevToolsConnection& cdp_;
    PageFrames& frames_;
    TokenList& tokens_;
    NetworkMonitor& network_;
    BrowserEvents& events_;
    const ProgramFolders& folders_;
};
