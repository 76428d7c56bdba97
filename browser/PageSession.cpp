#include "browser/PageSession.h"

#include "browser/DevToolsConnection.h"
#include "browser/PageFrames.h"
#include "core/JsonText.h"

PageSession::PageSession(DevToolsConnection& connection, PageFrames& frames, TokenList& tokens,
                         NetworkMonitor& network, BrowserEvents& events, const ProgramFolders& folders,
                         const PageSettings& settings)
    : FLoadEndJS(settings.loadEndJS), cdp_(connection), frames_(frames), tokens_(tokens), network_(network),
      events_(events), folders_(folders) {}

void PageSession::SendSessionCommand(const QString& method, const QString& params) {
    cdp_.SendCDP(SessionRequest(cdp_.NextMsgId1000(), method, params));
}

QString PageSession::SessionRequest(const QString& method, const QString& params) {
    return SessionRequest(cdp_.NextCDPId(), method, params);
}

QString PageSession::SessionRequest(int id, const QString& method, const QString& params) const {
    // The three texts are filled in by one arg() call, so a "%20" or "%1" inside params is not
    // taken for a placeholder.
    return QStringLiteral("{\"id\":%1,\"sessionId\":\"%2\",\"method\":\"%3\",\"params\":%4}")
        .arg(id)
        .arg(StrGSession1, method, params);
}

void PageSession::NavigateTo(const QString& url) {
    frames_.ExpectOperatorNavigation();
    const int id = cdp_.NextCDPId();
    navigationReplyId_ = id;
    navigationUrl_ = url;
    cdp_.SendCDP(SessionRequest(id, QStringLiteral("Page.navigate"),
                                QStringLiteral("{\"url\":") + JsonQuote(url) + QStringLiteral("}")));
}
