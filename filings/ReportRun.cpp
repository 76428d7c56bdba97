/*
 * Runs one report from a button click: it looks for a filing in the lists of the last four days,
 * downloads and merges it, has the chat model summarise the text and saves the reply with the
 * summary. The steps hand strings on, and an empty one stops the run. g_QueryDate is shared state:
 * the search sets it and the saving step puts it into the file names, so the search must come
 * first. A plat::Exception that no step handles is logged by btnRunClick.
 */
#include "filings/ReportRun.h"

#include "chat/ChatCompletionClient.h"
#include "chat/ChatReply.h"
#include "core/JsonText.h"
#include "core/TextFiles.h"
#include "filings/OutputFiles.h"
#include "filings/ReportWindow.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "platform/ui/BusyCursor.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// In this format "mm" is the month; minutes are "nn", as in the time stamps. The clock is read at
// each call, in local time.
QString QueryDateDaysBack(int days) {
    return plat::FormatDateTime(QStringLiteral("yyyy-mm-dd"), QDateTime::currentDateTime().addDays(-days));
}

// The whole file as UTF-8 (a byte-order mark skipped); throws plat::Exception when it cannot be
// read or is not valid UTF-8.
QString ReadUtf8Strict(const QString& path) {
    // Strict decoding reports broken bytes as a missing value, where QString::fromUtf8 would
    // quietly put replacement characters into the text to be summarised.
    const auto text = plat::DecodeUtf8Strict(ReadFileBytesOrThrow(path), true);
    if (!text)
        throw plat::Exception(QStringLiteral("The file \"%1\" is not valid UTF-8 text").arg(path));
    return *text;
}

} // namespace

// This function and the three after it take no argument so that their addresses fit the table in
// FindInRecentLists.
QString QueryDateToday() {
    return QueryDateDaysBack(0);
}
QString QueryDateMinus1() {
    return QueryDateDaysBack(1);
}
QString QueryDateMinus2() {
    return QueryDateDaysBack(2);
}
QString QueryDateMinus3() {
    return QueryDateDaysBack(3);
}

// The prompt and the filing go as two user messages, prompt first. JsonQuoteBasic adds the
// surrounding quotes itself, so the literals must not: the text a"b arrives as "a\"b".
QString ReportRequestBody(const QString& prompt, const QString& mergedText) {
    return QStringLiteral("{  \"model\":\"gpt-4o-mini\",  \"temperature\":0.2,  \"max_tokens\": 2000,  "
                          "\"messages\":[    {\"role\":\"user\",\"content\":") +
           JsonQuoteBasic(prompt) + QStringLiteral("},    {\"role\":\"user\",\"content\":") +
           JsonQuoteBasic(mergedText) + QStringLiteral("}  ]}");
}

QString TChatGPT::FindInRecentLists(const QString& searchText) {
    const struct Attempt {
        QString (*date)();
        const char* fallBackLine; // logged before this attempt
    } attempts[] = {{QueryDateToday, nullptr},
                    {QueryDateMinus1, "当日ヒットなし → 前日検索"},
                    {QueryDateMinus2, "前日ヒットなし → 前々日検索"},
                    {QueryDateMinus3, "前々日ヒットなし → ３日前検索"}};
    QString result;
    for (const Attempt& attempt : attempts) {
        if (attempt.fallBackLine)
            WriteReportLog(QString::fromUtf8(attempt.fallBackLine));
        // Set before the search, so after a hit it still holds the date of the list in which the
        // filing was found.
        g_QueryDate = attempt.date();
        result = FindFilerDocument(searchText, g_QueryDate);
        // Closing has to end the loop as well: a cancelled request also returns an empty result,
        // which would otherwise pass for a miss and start the next day's request.
        if (!result.isEmpty() || Closing())
            break;
    }
    return result;
}

QString TChatGPT::SummaryText(const QString& mergedPath) {
    // Checked before the file is read: the request would hold the text several times over.
    const qint64 mergedBytes = QFileInfo(mergedPath).size();
    if (mergedBytes > FFilings.maxSummaryBytes) {
        WriteReportLog(QStringLiteral("[ERROR] テキストが大きすぎます: %1 バイト (上限 %2 バイト)")
                           .arg(mergedBytes)
                           .arg(FFilings.maxSummaryBytes));
        return {};
    }
    QString text;
    try {
        text = ReadUtf8Strict(mergedPath);
    } catch (const plat::Exception& e) {
        WriteReportLog(QStringLiteral("[ERROR] テキスト読込失敗: ") + e.message());
        return {};
    }
    // The empty text is still returned; RunReport takes it, like the failures above, as the sign
    // to stop.
    if (text.isEmpty())
        WriteReportLog(QStringLiteral("[ERROR] テキストが空です"));
    return text;
}

QString TChatGPT::FetchFiling(const QString& searchText) {
    const QString result = FindInRecentLists(searchText);
    // Tested ahead of the empty result, so that closing the program is not logged as a filing that
    // was not found. A hit is dropped as well.
    if (Closing())
        return {}; // the program is closing: the failed request said so
    if (result.isEmpty()) {
        WriteReportLog(QStringLiteral("該当開示が見つかりませんでした"));
        return {};
    }

    // Everything before the first "|" is the id: "D1|{...}" gives "D1".
    const QString docId = result.section(u'|', 0, 0);
    WriteReportLog(QStringLiteral("docID=") + docId);
    const QString mergedPath = DownloadAndMergeDocument(docId);
    // An empty path is a failed download or extraction, whose line is logged already.
    if (Closing())
        return {};
    return mergedPath;
}

// Three outcomes: no reply at all throws, a status other than 200 is logged with its body and
// gives nullopt, and 200 gives the body still unparsed.
std::optional<QString> TChatGPT::RequestSummary(const QString& text) {
    // The report's key and the window's cancel check; a failure is masked by the log line.
    const ChatExchange reply =
        ExchangeOnce(FChat, FReportApiKey, FCancelled, ReportRequestBody(g_ReportPrompt, text).toUtf8(),
                     plat::RunBlockingCall);
    if (!reply.replied)
        throw plat::Exception(reply.failure);

    const QString replyText = reply.Text();
    if (reply.status != 200) {
        WriteReportLog(QStringLiteral("[Chat Error] HTTP=") + QString::number(reply.status) + u' ' +
                       ChatStatusReason(reply.statusLine) + reply.RedirectNote());
        WriteReportLog(replyText);
        return std::nullopt;
    }
    return replyText;
}

void TChatGPT::SaveReportFiles(const QString& replyText, const QString& summary) {
    const QString folder = FilingsOutputFolder();
    ForceFolderOrThrow(folder);
    // Built once, so the reply and its summary share a name. The date is that of the document
    // list, the time that of saving.
    const QString base = QStringLiteral("res_") + g_QueryDate + u'_' +
                         plat::FormatDateTime(QStringLiteral("hhnnss_zzz"), QDateTime::currentDateTime());
    const QString replyPath = folder + base + QStringLiteral("_response.json");
    const QString summaryPath = folder + base + QStringLiteral("_summary.txt");
    // The raw reply goes first; it stays on disk if writing the summary fails.
    WriteBytesOrThrow(replyPath, plat::Encode(replyText, plat::TextEncoding::Utf8, true));
    WriteBytesOrThrow(summaryPath, plat::Encode(summary, plat::TextEncoding::Utf8, true));
    WriteReportLog(QStringLiteral("保存しました:\n") + summaryPath);
}

void TChatGPT::RunReport() {
    WriteReportLog(QStringLiteral("実行：フォームモード"));
    memoLog->clear();
    WriteReportLog(QStringLiteral("処理開始..."));
    const QString searchText = plat::TrimControl(Edit1->text());
    // Stopped before any request: an empty text matches no filer, yet the search would fetch and
    // save a list for each of the four days.
    if (searchText.isEmpty()) {
        WriteReportLog(QStringLiteral("未入力"));
        return;
    }

    const QString mergedPath = FetchFiling(searchText);
    // No line is needed here, as FetchFiling or the steps below it have logged the reason, unless
    // the program is closing.
    if (mergedPath.isEmpty())
        return;
    WriteReportLog(QStringLiteral("ZIP保存: ") + mergedPath);
    WriteReportLog(QStringLiteral("ChatGPT_Prompt"));

    const QString text = SummaryText(mergedPath);
    if (text.isEmpty())
        return;
    const std::optional<QString> replyText = RequestSummary(text);
    if (!replyText)
        return;
    const QString summary = ReadChatContent(*replyText).text;
    // Checked before saving, so a reply without usable content leaves neither file.
    if (summary.isEmpty()) {
        WriteReportLog(QStringLiteral("[ERROR] 出力抽出に失敗しました"));
        return;
    }
    WriteReportLog(QStringLiteral("実行完了"));
    WriteReportLog(QStringLiteral("実行完了"));
    SaveReportFiles(*replyText, summary);
}

void TChatGPT::btnRunClick() {
    // A click handled while a run logs would start a second run inside the first: it is ignored.
    if (running_)
        return;
    running_ = true;
    // The destructor clears the flag on every way out, exceptions included. It stands outside the
    // try block, so the flag is still set while the handler logs, and a click handled at that
    // moment is ignored too.
    const struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{running_};
    try {
        RunReport();
    } catch (const plat::Exception& e) {
        WriteReportLog(QStringLiteral("Error:") + e.message());
    }
}
