/*
 * Checks the steps of showing a PDF through the Chrome DevTools Protocol: turning a path into a
 * file URL, writing the Page.navigate request, and reading from the reply whether the navigation
 * failed. The URL must be complete before the request is built, because the request adds no
 * percent encoding of its own.
 */
#include "review/PdfNavigation.h"

#include <QDir>
#include <QUrl>
#include <gtest/gtest.h>

TEST(PdfFileUrlTest, PathsArePercentEncoded) {
    struct Case {
        const char16_t* path;
        const char* url;
    };
    // In a plain path the percent sign is an ordinary character, so %20 in a name becomes %2520. A
    // text that is already a file URL keeps its %20, since encoding it again would name another
    // file.
    const Case cases[] = {
        {u"/tmp/a.pdf", "file:///tmp/a.pdf"},
        {u"/tmp/dir with blanks/a#1 %20?.pdf", "file:///tmp/dir%20with%20blanks/a%231%20%2520%3F.pdf"},
        {u"/tmp/日本語.pdf", "file:///tmp/%E6%97%A5%E6%9C%AC%E8%AA%9E.pdf"},
        {u"\\tmp\\docs\\a.pdf", "file:///tmp/docs/a.pdf"},
        // Already a URL: kept, backslashes turned first.
        {u"file:///tmp/a%20b.pdf", "file:///tmp/a%20b.pdf"},
        {u"file:///tmp\\x.pdf", "file:///tmp/x.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PdfFileUrl(QString::fromUtf16(c.path)), QString::fromLatin1(c.url))
            << QString::fromUtf16(c.path).toStdString();
    // The encoded URL names the very same file.
    const QString odd = QStringLiteral("/tmp/a b#c%d?e.pdf");
    // Left unencoded, # would start a fragment and ? a query, and the file name would end there.
    EXPECT_EQ(QUrl(PdfFileUrl(odd)).toLocalFile(), odd);
}

TEST(PdfFileUrlTest, RelativePathsCountFromTheCurrentFolder) {
    EXPECT_EQ(QUrl(PdfFileUrl(QStringLiteral("docs/a b.pdf"))).toLocalFile(),
              QDir::current().absoluteFilePath(QStringLiteral("docs/a b.pdf")));
}

TEST(PdfNavigateRequestTest, ExactText) {
    EXPECT_EQ(
        PdfNavigateRequest(105, QStringLiteral("S1"), QStringLiteral("file:///tmp/a%20b.pdf")),
        QStringLiteral("{\"id\":105,\"sessionId\":\"S1\",\"method\":\"Page.navigate\",\"params\":{\"url\":"
                       "\"file:///tmp/a%20b.pdf\"}}"));
}

TEST(NavigationFailureTest, WhatTheReplySays) {
    struct Case {
        const char* reply;
        const char* failure;
    };
    // An empty failure means the navigation went through. A reply can hold a result and still
    // fail, which errorText tells. The error member may be an object, whose message is used if
    // present, or the plain string timeout.
    const Case cases[] = {
        {R"({"id":5,"result":{"frameId":"F","loaderId":"L","isDownload":false},"sessionId":"S"})", ""},
        {R"({"id":5,"result":{"frameId":"F","loaderId":"L","errorText":"net::ERR_FILE_NOT_FOUND"}})",
         "net::ERR_FILE_NOT_FOUND"},
        {R"({"id":5,"error":{"code":-32000,"message":"Cannot navigate to invalid URL"}})",
         "Cannot navigate to invalid URL"},
        {R"({"id":5,"error":{"code":-32000}})", "navigate failed"},
        {R"({"error":"timeout"})", "navigate timeout"},
        {R"({"id":5})", "cdp result missing"},
        {"<html>", "invalid cdp json"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NavigationFailure(QString::fromLatin1(c.reply)), QString::fromLatin1(c.failure)) << c.reply;
}
