/*
 * Writes the Target requests as JSON and reads their replies, keeping no state between calls. The
 * central step filters a target list down to PDF viewers and picks the one that belongs to a page.
 * Unreadable replies give an empty result instead of an exception.
 */
#include "review/PdfViewerTargetList.h"

#include "core/JsonText.h"
#include "platform/json/Json.h"

QString PdfTargetsRequest(int id) {
    return QStringLiteral("{\"id\":") + QString::number(id) +
           QStringLiteral(",\"method\":\"Target.getTargets\"}");
}

// With "flatten", the session shares the connection, and its messages are told apart by a
// top-level "sessionId", which is how the evaluation requests address it.
QString PdfAttachRequest(int id, const QString& targetId) {
    return QStringLiteral("{\"id\":") + QString::number(id) +
           QStringLiteral(",\"method\":\"Target.attachToTarget\",\"params\":{\"targetId\":") +
           JsonQuote(targetId) + QStringLiteral(",\"flatten\":true}}");
}

QString PdfDetachRequest(int id, const QString& sessionId) {
    return QStringLiteral("{\"id\":") + QString::number(id) +
           QStringLiteral(",\"method\":\"Target.detachFromTarget\",\"params\":{\"sessionId\":") +
           JsonQuote(sessionId) + QStringLiteral("}}");
}

// No target id is passed: sent on the session itself, the request is answered for that session's
// own target.
QString SessionTargetRequest(int id, const QString& sessionId) {
    return QStringLiteral("{\"id\":") + QString::number(id) + QStringLiteral(",\"sessionId\":") +
           JsonQuote(sessionId) + QStringLiteral(",\"method\":\"Target.getTargetInfo\"}");
}

QString TargetDiscoveryRequest(int id, bool discover) {
    return QStringLiteral("{\"id\":") + QString::number(id) +
           QStringLiteral(",\"method\":\"Target.setDiscoverTargets\",\"params\":{\"discover\":") +
           (discover ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral("}}");
}

namespace {

struct ViewerEntry {
    QString targetId, url, parentId, openerId;
};

} // namespace

PdfViewerChoice ChoosePdfViewerTarget(const QString& targetsReply, const QString& pageTargetId,
                                      const QStringList& excluded) {
    PdfViewerChoice choice;
    const auto doc = plat::json::Parse(targetsReply);
    if (!doc || !doc->isObject())
        return choice;
    const plat::json::Value* infos = JsonMemberObject(&*doc, QStringLiteral("result"));
    infos = infos ? infos->find(u"targetInfos") : nullptr;
    if (!infos || !infos->isArray())
        return choice;
    // Set before filtering, so a list that holds no viewer still counts as listed.
    choice.listed = true;

    std::vector<ViewerEntry> viewers;
    for (std::size_t i = 0; i < infos->size(); ++i) {
        const plat::json::Value& info = infos->at(i);
        if (!info.isObject())
            continue;
        if (JsonMemberText(&info, QStringLiteral("type")) != QLatin1String("iframe"))
            continue;
        const QString url = JsonMemberText(&info, QStringLiteral("url"));
        if (!url.startsWith(QString::fromUtf16(kPdfViewerPrefix)))
            continue;
        ViewerEntry entry{JsonMemberText(&info, QStringLiteral("targetId")), url,
                          JsonMemberText(&info, QStringLiteral("parentId")),
                          JsonMemberText(&info, QStringLiteral("openerId"))};
        // Excluded viewers are still reported in viewerIds; the exclusion only keeps them from
        // being chosen.
        choice.viewerIds << entry.targetId;
        if (!excluded.contains(entry.targetId))
            viewers.push_back(std::move(entry));
    }

    // Points into the vector, which must not grow from here on, or the pointer would dangle.
    const ViewerEntry* chosen = nullptr;
    // Without a page id there is no owner to compare, so the reply's order decides.
    if (pageTargetId.isEmpty()) {
        if (!viewers.empty())
            chosen = &viewers.front();
    } else {
        for (const ViewerEntry& v : viewers) {
            if (v.parentId == pageTargetId || v.openerId == pageTargetId) {
                chosen = &v;
                break;
            }
        }
        // Counts the viewers left after exclusion. With A and B listed, B excluded and A naming
        // neither parent nor opener, A is chosen; if both remained, neither would be, since
        // nothing tells which belongs to the page. A lone viewer that names another parent or
        // opener is refused as well.
        if (!chosen && viewers.size() == 1 && viewers.front().parentId.isEmpty() &&
            viewers.front().openerId.isEmpty())
            chosen = &viewers.front();
    }
    if (chosen) {
        choice.hit = true;
        choice.targetId = chosen->targetId;
        choice.url = chosen->url;
    }
    return choice;
}

std::optional<QString> AttachedSessionId(const QString& attachReply) {
    const auto doc = plat::json::Parse(attachReply);
    if (!doc || !doc->isObject())
        return std::nullopt;
    const plat::json::Value* result = JsonMemberObject(&*doc, QStringLiteral("result"));
    const plat::json::Value* sessionId = result ? result->find(u"sessionId") : nullptr;
    // A protocol error reply carries "error" in place of "result" and ends here.
    if (!sessionId)
        return std::nullopt;
    return sessionId->text();
}

QString TargetIdOfInfoReply(const QString& reply) {
    const auto doc = plat::json::Parse(reply);
    if (!doc || !doc->isObject())
        return {};
    const plat::json::Value* result = JsonMemberObject(&*doc, QStringLiteral("result"));
    // A missing "result" is passed on as null, and the lookups then end in an empty id.
    return JsonMemberText(JsonMemberObject(result, QStringLiteral("targetInfo")), QStringLiteral("targetId"));
}
