#include "filings/ReportRun.h"

#include "core/TextFiles.h"
#include "filings/JsonQuoteBasic.h"
#include "filings/OutputFiles.h"
#include "filings/ReportWindow.h"
#include "platform/http/HttpClient.h"
#include "platform/json/Json.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "review/ChatSettings.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

QString QueryDateDaysBack(int days) {
    return plat::FormatDateTime(QStringLiteral("yyyy-mm-dd"), QDateTime::currentDateTime().addDays(-days));
}

// The summary: "choices", its first element, "message", "content"; empty when a link is missing.
QString SummaryOf(const QString& replyText) {
    const auto reply = plat::json::Parse(replyText);
    if (!reply || !reply->isObject())
        return {};
    const plat::json::Value* choices = reply->find(u"choices");
    if (!choices || !choices->isArray() || choices->size() == 0 || !choices->at(0).isObject())
        return {};
    const plat::json::Value* message = choices->at(0).find(u"message");
    if (!message || !message->isObject())
        return {};
    const plat::json::Value* content = message->find(u"content");
    return content ? content->text() : QString();
}

// The whole file as UTF-8 (a byte-order mark skipped); throws plat::Exception when it cannot be
// read or is not valid UTF-8.
QString ReadUtf8Strict(const QString& path) {
    const auto text = plat::DecodeUtf8Strict(ReadFileBytesOrThrow(path), true);
    if (!text)
        throw plat::Exception(QStringLiteral("The file \"%1\" is not valid UTF-8 text").arg(path));
    return *text;
}

} // namespace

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

QString ReportRequestBody(const QString& prompt, const QString& mergedText) {
    return QStringLiteral("{  \"model\":\"gpt-4o-mini\",  \"temperature\":0.2,  \"max_tokens\": 2000,  "
                          "\"messages\":[    {\"role\":\"user\",\"content\":") +
           JsonQuoteBasic(prompt) + QStringLiteral("},    {\"role\":\"user\",\"content\":") +
           JsonQuoteBasic(mergedText) + QStringLiteral("}  ]}");
}

QString StatusTextOf(const QString& statusLine) {
    const qsizetype first = statusLine.indexOf(u' ');
    const qsizetype second = first < 0 ? -1 : statusLine.indexOf(u' ', first + 1);
    return second < 0 ? QString() : statusLine.mid(second + 1);
}

void TChatGPT::btnRunClick() {
    // A click handled while a run logs would start a second run inside the first: it is ignored.
    if (running_)
        return;
    running_ = true;
    const struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{running_};
    try {
        WriteReportLog(QStringLiteral("実行：フォームモード"));
        memoLog->clear();
        WriteReportLog(QStringLiteral("処理開始..."));
        const QString searchText = plat::TrimControl(Edit1->text());
        if (searchText.isEmpty()) {
            WriteReportLog(QStringLiteral("未入力"));
            return;
        }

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
            g_QueryDate = attempt.date();
            result = FindFilerDocument(searchText, g_QueryDate);
            if (!result.isEmpty() || Closing())
                break;
        }
        if (Closing())
            return; // the program is closing: the failed request said so
        if (result.isEmpty()) {
            WriteReportLog(QStringLiteral("該当開示が見つかりませんでした"));
            return;
        }

        const QString docId = result.section(u'|', 0, 0);
        WriteReportLog(QStringLiteral("docID=") + docId);
        const QString mergedPath = DownloadAndMergeDocument(docId);
        if (Closing())
            return;
        if (!mergedPath.isEmpty())
            WriteReportLog(QStringLiteral("ZIP保存: ") + mergedPath);
        WriteReportLog(QStringLiteral("ChatGPT_Prompt"));

        QString text;
        try {
            text = ReadUtf8Strict(mergedPath);
        } catch (const plat::Exception& e) {
            WriteReportLog(QStringLiteral("[ERROR] テキスト読込失敗: ") + e.message());
            return;
        }
        if (text.isEmpty()) {
            WriteReportLog(QStringLiteral("[ERROR] テキストが空です"));
            return;
        }

        const plat::http::Request request = ChatRequest(FChat, FReportApiKey);
        const plat::http::Response response =
            plat::http::Post(request, ReportRequestBody(g_ReportPrompt, text).toUtf8(), FCancelled);
        if (!response.ok())
            throw plat::Exception(RequestFailureText(response));

        const QString replyText = QString::fromUtf8(response.body);
        if (response.status != 200) {
            WriteReportLog(QStringLiteral("[Chat Error] HTTP=") + QString::number(response.status) + u' ' +
                           StatusTextOf(response.statusLine));
            WriteReportLog(replyText);
            return;
        }
        const QString summary = SummaryOf(replyText);
        if (summary.isEmpty()) {
            WriteReportLog(QStringLiteral("[ERROR] 出力抽出に失敗しました"));
            return;
        }
        WriteReportLog(QStringLiteral("実行完了"));
        WriteReportLog(QStringLiteral("実行完了"));

        const QString folder = FilingsOutputFolder();
        ForceFolderOrThrow(folder);
        const QString base = QStringLiteral("res_") + g_QueryDate + u'_' +
                             plat::FormatDateTime(QStringLiteral("hhnnss_zzz"), QDateTime::currentDateTime());
        const QString replyPath = folder + base + QStringLiteral("_response.json");
        const QString summaryPath = folder + base + QStringLiteral("_summary.txt");
        WriteBytesOrThrow(replyPath, plat::Encode(replyText, plat::TextEncoding::Utf8, true));
        WriteBytesOrThrow(summaryPath, plat::Encode(summary, plat::TextEncoding::Utf8, true));
        WriteReportLog(QStringLiteral("保存しました:\n") + summaryPath);
    } catch (const plat::Exception& e) {
        WriteReportLog(QStringLiteral("Error:") + e.message());
    }
}
