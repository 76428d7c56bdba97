/*
 * Checks how the viewer of a PDF page is found among the browser's targets and how a session with
 * it is opened and closed, all as Chrome DevTools Protocol texts. The target list is requested,
 * the viewer's iframe is picked from the reply, and its target id goes into the attach request.
 * The attach reply yields the session id that later messages and the detach request carry. No
 * browser takes part: requests are compared as exact texts, and replies are strings put together
 * by the helpers below.
 */
#include "review/PdfViewerTargetList.h"

#include <gtest/gtest.h>

namespace {

const QString kViewerUrl = QStringLiteral("chrome-extension://mhjfbmdgcfjbbpaeojofohoefgiehjai/index.html");

// A Target.getTargets reply with the entries (JSON texts) in order.
QString targetsReply(const QStringList& entries) {
    // Entries go in unchecked, so a test can also list something that is no object, such as 42.
    return QStringLiteral("{\"id\":7,\"result\":{\"targetInfos\":[") + entries.join(QLatin1Char(',')) +
           QStringLiteral("]}}");
}

// extra is placed raw before the closing brace, so it must bring its own leading comma. One arg
// call fills in all four values, so a %1 inside a url would not be replaced again.
QString entry(const QString& type, const QString& id, const QString& url, const QString& extra = {}) {
    return QStringLiteral("{\"targetId\":\"%1\",\"type\":\"%2\",\"url\":\"%3\"%4}").arg(id, type, url, extra);
}

// An empty parent leaves the parentId member out altogether, which makes a viewer that is tied to
// no page.
QString viewer(const QString& id, const QString& parent) {
    return entry(QStringLiteral("iframe"), id, kViewerUrl,
                 parent.isEmpty() ? QString() : QStringLiteral(",\"parentId\":\"%1\"").arg(parent));
}

} // namespace

TEST(PdfViewerRequestsTest, ExactTexts) {
    EXPECT_EQ(PdfTargetsRequest(101), QStringLiteral("{\"id\":101,\"method\":\"Target.getTargets\"}"));
    // flatten asks for a session whose messages carry sessionId at the top level, the form
    // SessionTargetRequest uses. The quote in the target id must come out escaped.
    EXPECT_EQ(PdfAttachRequest(102, QStringLiteral("T\"1")),
              QStringLiteral("{\"id\":102,\"method\":\"Target.attachToTarget\",\"params\":{\"targetId\":"
                             "\"T\\\"1\",\"flatten\":true}}"));
    // Here sessionId is a parameter, because it names the session to close.
    EXPECT_EQ(PdfDetachRequest(103, QStringLiteral("S1")),
              QStringLiteral(
                  "{\"id\":103,\"method\":\"Target.detachFromTarget\",\"params\":{\"sessionId\":\"S1\"}}"));
    // Here sessionId stands at the top level and addresses the message to that session. No target
    // id is given, so the reply tells which target the session belongs to.
    EXPECT_EQ(SessionTargetRequest(104, QStringLiteral("S2")),
              QStringLiteral("{\"id\":104,\"sessionId\":\"S2\",\"method\":\"Target.getTargetInfo\"}"));
    EXPECT_EQ(TargetDiscoveryRequest(105, true),
              QStringLiteral(
                  "{\"id\":105,\"method\":\"Target.setDiscoverTargets\",\"params\":{\"discover\":true}}"));
    EXPECT_EQ(TargetDiscoveryRequest(106, false),
              QStringLiteral(
                  "{\"id\":106,\"method\":\"Target.setDiscoverTargets\",\"params\":{\"discover\":false}}"));
}

TEST(ChoosePdfViewerTargetTest, TheViewerOfThePageIsChosenNotAnotherTabs) {
    // Tab B's viewer comes first in the list; page A's is the one asked for.
    const QString reply =
        targetsReply({entry(QStringLiteral("page"), QStringLiteral("B"), QStringLiteral("file:///b.pdf")),
                      viewer(QStringLiteral("VB"), QStringLiteral("B")),
                      entry(QStringLiteral("iframe"), QStringLiteral("FB"), QStringLiteral("file:///b.pdf"),
                            QStringLiteral(",\"parentId\":\"VB\"")),
                      entry(QStringLiteral("page"), QStringLiteral("A"), QStringLiteral("file:///a.pdf")),
                      viewer(QStringLiteral("VA"), QStringLiteral("A"))});
    // VB is listed before VA, but its parentId is B, so the choice for A passes over it. FB is an
    // iframe too, yet no viewer, because its url lacks the viewer prefix.
    PdfViewerChoice a = ChoosePdfViewerTarget(reply, QStringLiteral("A"));
    EXPECT_TRUE(a.listed);
    EXPECT_TRUE(a.hit);
    EXPECT_EQ(a.targetId, QStringLiteral("VA"));
    EXPECT_EQ(a.url, kViewerUrl);
    // viewerIds holds the viewers of all pages in list order, whichever one is chosen.
    EXPECT_EQ(a.viewerIds, QStringList({QStringLiteral("VB"), QStringLiteral("VA")}));
    EXPECT_EQ(ChoosePdfViewerTarget(reply, QStringLiteral("B")).targetId, QStringLiteral("VB"));
    // A page without a viewer gets none, even though other tabs show one.
    EXPECT_FALSE(ChoosePdfViewerTarget(reply, QStringLiteral("C")).hit);
    // Page unknown: the first viewer of the list.
    EXPECT_EQ(ChoosePdfViewerTarget(reply, QString()).targetId, QStringLiteral("VB"));
}

TEST(ChoosePdfViewerTargetTest, AnOpenerTiesTooAndAnUntiedViewerOnlyWhenAlone) {
    // openerId ties a viewer to a page just as parentId does.
    const QString opened = targetsReply({entry(QStringLiteral("iframe"), QStringLiteral("V1"), kViewerUrl,
                                               QStringLiteral(",\"openerId\":\"P\""))});
    EXPECT_EQ(ChoosePdfViewerTarget(opened, QStringLiteral("P")).targetId, QStringLiteral("V1"));

    // A viewer with neither member cannot be matched to a page. It is taken when it is the sole
    // viewer, but with V1 and V2 both untied either could belong to another page, so there is no
    // hit.
    const QString alone = targetsReply({viewer(QStringLiteral("V1"), QString())});
    EXPECT_EQ(ChoosePdfViewerTarget(alone, QStringLiteral("P")).targetId, QStringLiteral("V1"));
    const QString two =
        targetsReply({viewer(QStringLiteral("V1"), QString()), viewer(QStringLiteral("V2"), QString())});
    EXPECT_FALSE(ChoosePdfViewerTarget(two, QStringLiteral("P")).hit);
    // A lone viewer of another page is still not ours.
    const QString foreign = targetsReply({viewer(QStringLiteral("V1"), QStringLiteral("Q"))});
    EXPECT_FALSE(ChoosePdfViewerTarget(foreign, QStringLiteral("P")).hit);
}

TEST(ChoosePdfViewerTargetTest, ExcludedViewersAreSkipped) {
    // The viewer of the document shown before a navigation may still be listed after it.
    const QString reply = targetsReply({viewer(QStringLiteral("OLD"), QStringLiteral("P")),
                                        viewer(QStringLiteral("NEW"), QStringLiteral("P"))});
    // Both viewers belong to P and OLD is listed first, so without the exclusion OLD would be
    // chosen.
    EXPECT_EQ(ChoosePdfViewerTarget(reply, QStringLiteral("P"), {QStringLiteral("OLD")}).targetId,
              QStringLiteral("NEW"));
    const QString onlyOld = targetsReply({viewer(QStringLiteral("OLD"), QStringLiteral("P"))});
    // Exclusion keeps a viewer from being chosen but not out of viewerIds, which still shows what
    // the browser listed.
    const PdfViewerChoice none = ChoosePdfViewerTarget(onlyOld, QStringLiteral("P"), {QStringLiteral("OLD")});
    EXPECT_FALSE(none.hit);
    EXPECT_EQ(none.viewerIds, QStringList{QStringLiteral("OLD")});
}

TEST(ChoosePdfViewerTargetTest, OnlyIframesAtTheExactPrefixAreViewers) {
    const QString prefix = QString::fromUtf16(kPdfViewerPrefix);
    // The 52 units are 19 for the scheme with its slashes, 32 for the extension id and 1 for the
    // closing slash.
    ASSERT_EQ(prefix.size(), 52);
    const QString parent = QStringLiteral(",\"parentId\":\"P\"");
    // The first five entries each miss by one property: the type is page, the url lacks the last
    // unit of the prefix, the prefix is in upper case, it does not start the url, or the type is
    // in upper case. The number 42 is passed over without spoiling the rest of the list.
    const QString reply = targetsReply({
        entry(QStringLiteral("page"), QStringLiteral("t1"), kViewerUrl, parent),
        entry(QStringLiteral("iframe"), QStringLiteral("t2"), prefix.chopped(1), parent),
        entry(QStringLiteral("iframe"), QStringLiteral("t3"), prefix.toUpper() + QStringLiteral("index.html"),
              parent),
        entry(QStringLiteral("iframe"), QStringLiteral("t4"), QStringLiteral("x") + kViewerUrl, parent),
        entry(QStringLiteral("IFRAME"), QStringLiteral("t5"), kViewerUrl, parent),
        QStringLiteral("42"),
        QStringLiteral("{\"type\":\"iframe\",\"url\":\"%1\",\"parentId\":\"P\"}").arg(kViewerUrl),
        entry(QStringLiteral("iframe"), QStringLiteral("t7"), kViewerUrl, parent),
    });
    const PdfViewerChoice choice = ChoosePdfViewerTarget(reply, QStringLiteral("P"));
    // The entry without a target id is the first viewer: a hit with an empty id.
    EXPECT_TRUE(choice.hit);
    // An empty targetId is therefore no sign of a miss; hit has to be asked. t7 fits as well but
    // comes later.
    EXPECT_EQ(choice.targetId, QString());
    EXPECT_EQ(choice.viewerIds, QStringList({QString(), QStringLiteral("t7")}));
}

TEST(ChoosePdfViewerTargetTest, RepliesWithoutAListAreNoList) {
    for (const char* reply :
         {"{\"error\":\"timeout\"}", "not json", "[1]", "{\"result\":[]}",
          "{\"result\":{\"targetInfos\":{}}}", "{\"error\":{\"code\":-32000,\"message\":\"x\"}}"}) {
        // listed separates a reply that holds no target list from a list without a viewer. An
        // empty targetInfos array counts as a list, an object in its place does not.
        const PdfViewerChoice choice = ChoosePdfViewerTarget(QString::fromLatin1(reply), QStringLiteral("P"));
        EXPECT_FALSE(choice.listed) << reply;
        EXPECT_FALSE(choice.hit) << reply;
    }
    EXPECT_TRUE(ChoosePdfViewerTarget(QStringLiteral("{\"result\":{\"targetInfos\":[]}}"), QString()).listed);
}

TEST(AttachedSessionIdTest, TheSessionOfTheResultOrNone) {
    EXPECT_EQ(AttachedSessionId(QStringLiteral("{\"id\":3,\"result\":{\"sessionId\":\"AB12\"}}")),
              QStringLiteral("AB12"));
    // An id that is present but empty is still a value, so the optional holds an empty string.
    // nullopt stands for a reply with no session id to read, be it an error, an empty result, a
    // result that is no object or broken JSON.
    EXPECT_EQ(AttachedSessionId(QStringLiteral("{\"id\":3,\"result\":{\"sessionId\":\"\"}}")), QString());
    EXPECT_EQ(AttachedSessionId(QStringLiteral("{\"error\":\"timeout\"}")), std::nullopt);
    EXPECT_EQ(AttachedSessionId(QStringLiteral("{\"id\":3,\"result\":{}}")), std::nullopt);
    EXPECT_EQ(AttachedSessionId(QStringLiteral("{\"id\":3,\"result\":\"S\"}")), std::nullopt);
    EXPECT_EQ(AttachedSessionId(QStringLiteral("garbage")), std::nullopt);
}

TEST(TargetIdOfInfoReplyTest, TheTargetOfTheInfo) {
    EXPECT_EQ(TargetIdOfInfoReply(QStringLiteral(
                  "{\"id\":1,\"result\":{\"targetInfo\":{\"targetId\":\"T9\",\"type\":\"page\"}}}")),
              QStringLiteral("T9"));
    // An error reply gives an empty string here, where AttachedSessionId gives nullopt, so a miss
    // shows as emptiness.
    EXPECT_EQ(TargetIdOfInfoReply(QStringLiteral("{\"id\":1,\"error\":{\"message\":\"No session\"}}")),
              QString());
}
