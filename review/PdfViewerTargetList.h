#pragma once
// The requests that find the browser's built-in PDF viewer among its targets, and the choice
// of the viewer that belongs to one page from a Target.getTargets reply.
#include <QString>
#include <QStringList>
#include <optional>

// Every document of the built-in PDF viewer begins with this (52 characters).
inline constexpr const char16_t* kPdfViewerPrefix = u"chrome-extension://mhjfbmdgcfjbbpaeojofohoefgiehjai/";

// {"id":N,"method":"Target.getTargets"}
QString PdfTargetsRequest(int id);
// A flat session on the target.
QString PdfAttachRequest(int id, const QString& targetId);
QString PdfDetachRequest(int id, const QString& sessionId);
// The target of a session, asked on that session.
QString SessionTargetRequest(int id, const QString& sessionId);
// Target events on or off. No filter: a filter set here would also narrow every
// Target.getTargets sent meanwhile.
QString TargetDiscoveryRequest(int id, bool discover);

struct PdfViewerChoice {
    bool listed = false;   // the reply held a target list
    bool hit = false;      // a viewer was chosen
    QString targetId;      // the chosen viewer's id (may be empty when its entry has none)
    QString url;           // the chosen viewer's URL
    QStringList viewerIds; // every viewer listed, in the reply's order
};

// A viewer is an "iframe" target whose URL begins with the viewer prefix. The one chosen is
// the first viewer whose parent or opener is the page; when the page is unknown (empty), the
// first viewer; when the page is known and no viewer names it, the only viewer when it names
// no parent and no opener. A viewer of another page is never chosen, nor an excluded one.
PdfViewerChoice ChoosePdfViewerTarget(const QString& targetsReply, const QString& pageTargetId,
                                      const QStringList& excluded = {});

// The "sessionId" of an attach reply's "result"; nullopt when the reply has none.
std::optional<QString> AttachedSessionId(const QString& attachReply);
// The target id of a Target.getTargetInfo reply; empty when it has none.
QString TargetIdOfInfoReply(const QString& reply);
