#include "generator/PageGeneration.h"

#include "chat/ChatCompletionClient.h"
#include "chat/ChatReply.h"
#include "chat/KeyMasking.h"
#include "core/Log.h"
#include "core/TextFiles.h"
#include "filings/ReportWindow.h"
#include "generator/PageRequestText.h"
#include "generator/TemplateText.h"
#include "platform/files/Files.h"
#include "platform/json/Json.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/WindowMessages.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <optional>

namespace {

QString JoinPath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

void WriteUtf8FileOrThrow(const QString& path, const QString& text) {
    if (!WriteTextFile(path, text))
        throw plat::Exception(QStringLiteral("Cannot create file \"%1\".").arg(path));
}

// A failed request's error text as one log line: its first line, then the service's own message
// when a reply follows (an error status). No key of the window reaches it.
QString FailureReason(const QString& errorText, const TChatGPT& window) {
    const qsizetype lineEnd = errorText.indexOf(QLatin1Char('\n'));
    QString reason = errorText;
    if (lineEnd >= 0) {
        const QString message = ChatErrorMessage(errorText.mid(lineEnd + 1).toUtf8());
        reason = errorText.left(lineEnd);
        if (!message.isEmpty())
            reason += QStringLiteral(": ") + message;
    }
    return window.WithoutSecrets(reason);
}

} // namespace

PageGeneration::PageGeneration(TChatGPT& window, ChatSettings chat, QString programFolder)
    : window_(window), chat_(std::move(chat)), programFolder_(std::move(programFolder)) {}

void PageGeneration::WriteGeneratorLog(const QString& text) {
    try {
        plat::ProcessMessages();
        const QString line = plat::FormatDateTime(QStringLiteral("hh:nn:ss"), QDateTime::currentDateTime()) +
                             QStringLiteral("  ") + text;
        if (window_.FLogMemo)
            window_.FLogMemo->appendPlainText(line);
        if (window_.sb)
            window_.sb->showMessage(text);
    } catch (...) {
        // A log line that cannot be shown never stops a run.
    }
}

QString PageGeneration::ImageFileToDataUrl(const QString& imagePath) {
    const QByteArray bytes = ReadFileBytesOrThrow(imagePath);
    const QString base64 = EncodeBase64(bytes);
    if (base64.isEmpty())
        return {};
    return QStringLiteral("data:") + MimeTypeOfFile(imagePath) + QStringLiteral(";base64,") + base64;
}

QString PageGeneration::RequestPageFromImage(const QString& imagePath, const QString& promptText,
                                             const QString& templatePath, const QString& tableName) {
    // The key of the page request is the report run's bearer key from now on.
    window_.FReportApiKey = window_.FChatApiKey;
    const QString key = window_.FChatApiKey;
    if (key.isEmpty())
        return QStringLiteral("[ERROR] OPENAI_API_KEY 未設定");

    WriteGeneratorLog(QStringLiteral("画像読込開始"));
    const QString dataUrl = ImageFileToDataUrl(imagePath);
    if (dataUrl.isEmpty())
        return QStringLiteral("[ERROR] 画像のBase64変換に失敗しました");
    WriteGeneratorLog(QStringLiteral("画像Base64変換完了"));

    // A client of its own for this request: the key of the page request, the window's cancel
    // check, no user agent, and the busy cursor while it waits.
    ChatCompletionClient client(chat_, key, nullptr, window_.FCancelled, QByteArray(), plat::RunBlockingCall);
    client.InitChatHeadersOnce();

    WriteGeneratorLog(QStringLiteral("JSON組立開始"));
    QString model = plat::TrimControl(window_.FModelName);
    if (model.isEmpty())
        model = QStringLiteral("gpt-4.1-mini");
    const QString templateText =
        plat::FileExists(templatePath) ? ReadTemplateFile(templatePath).text : QString();
    const QString prompt = PagePrompt(promptText, window_.FPageKind, tableName, templateText);
    const QByteArray body = PageRequestBody(model, prompt, dataUrl).toUtf8();

    WriteGeneratorLog(QStringLiteral("API送信開始"));
    const ChatExchange exchange = client.Exchange(body);
    if (!exchange.replied) {
        // The transport's text; the key stays out of it whatever the text holds.
        throw plat::Exception(WithoutSecret(QStringLiteral("HTTP: ") + exchange.failure, key));
    }
    if (exchange.status == 0)
        return QStringLiteral("[ERROR] 応答なし");
    const QString reply = exchange.Text();
    if (exchange.status == 200) {
        WriteGeneratorLog(QStringLiteral("API応答受信完了"));
        return reply;
    }
    WriteGeneratorLog(QStringLiteral("APIエラー発生"));
    return QStringLiteral("[Chat Error] HTTP=") + QString::number(exchange.status) + QLatin1Char(' ') +
           ChatStatusReason(exchange.statusLine) + QLatin1Char('\n') + reply;
}

bool PageGeneration::GeneratePageFromImage(const QString& imagePath, const QString& promptText,
                                           const QString& templatePath, const QString& tableName) {
    try {
        WriteGeneratorLog(QStringLiteral("開始"));
        if (plat::TrimControl(imagePath).isEmpty()) {
            WriteGeneratorLog(QStringLiteral("画像パスが空です"));
            return false;
        }
        if (!plat::FileExists(imagePath)) {
            WriteGeneratorLog(QStringLiteral("画像ファイルが存在しません: ") + imagePath);
            return false;
        }
        WriteGeneratorLog(QStringLiteral("画像: ") + imagePath);
        WriteGeneratorLog(QStringLiteral("プロンプト作成完了"));

        const QString reply = RequestPageFromImage(imagePath, promptText, templatePath, tableName);
        if (reply.startsWith(QLatin1String("[ERROR]")) || reply.startsWith(QLatin1String("[Chat Error]"))) {
            // The window's lines stay as they are; the reason goes to the program's log.
            WriteLog(QStringLiteral("GeneratePageFromImage - ") + FailureReason(reply, window_));
            return false;
        }

        WriteGeneratorLog(QStringLiteral("応答解析開始"));
        const QString answer = ExtractReplyContent(reply);
        if (answer.isEmpty()) {
            WriteGeneratorLog(QStringLiteral("本文抽出失敗"));
            return false;
        }
        WriteGeneratorLog(QStringLiteral("本文抽出完了"));
        if (window_.memoLog)
            window_.memoLog->setPlainText(answer);

        const QString outputFolder = JoinPath(programFolder_, QStringLiteral("output"));
        if (!plat::ForceDirectories(outputFolder))
            throw plat::Exception(QStringLiteral("Cannot create folder \"%1\".").arg(outputFolder));
        const QString base =
            QStringLiteral("webapp_from_image_") +
            plat::FormatDateTime(QStringLiteral("yyyymmdd_hhnnss_zzz"), QDateTime::currentDateTime());
        const QString replyFile = JoinPath(outputFolder, base + QStringLiteral("_response.json"));
        const QString answerFile = JoinPath(outputFolder, base + QStringLiteral("_result.txt"));
        WriteUtf8FileOrThrow(replyFile, reply);
        WriteUtf8FileOrThrow(answerFile, answer);

        // An answer that is not one JSON object carries no page: a failure, not an empty page.
        if (const auto parsed = plat::json::Parse(answer); !parsed || !parsed->isObject()) {
            WriteGeneratorLog(QStringLiteral("応答がJSONオブジェクトではありません"));
            return false;
        }
        const QString html = ReadReplyField(answer, QStringLiteral("html"));
        const QString sql = ReadReplyField(answer, QStringLiteral("sql"));
        window_.FField1Caption = ReadReplyField(answer, QStringLiteral("field1_caption"));
        window_.FField1Name = ReadReplyField(answer, QStringLiteral("field1_name"));
        window_.FField2Caption = ReadReplyField(answer, QStringLiteral("field2_caption"));
        window_.FField2Name = ReadReplyField(answer, QStringLiteral("field2_name"));
        window_.FGeneratedSql = sql;

        QString pagePath;
        if (window_.FPageKind == QLatin1String("card"))
            pagePath = JoinPath(window_.FOutputFolder, tableName + QStringLiteral(".html"));
        else if (window_.FPageKind == QLatin1String("list"))
            pagePath = JoinPath(window_.FOutputFolder, tableName + QStringLiteral("list.html"));
        WriteUtf8FileOrThrow(pagePath, html);

        WriteGeneratorLog(QStringLiteral("HTML: ") + pagePath);
        WriteGeneratorLog(QStringLiteral("保存完了"));
        WriteGeneratorLog(QStringLiteral("JSON: ") + replyFile);
        WriteGeneratorLog(QStringLiteral("TEXT: ") + answerFile);
        WriteGeneratorLog(QStringLiteral("完了"));
        return true;
    } catch (const plat::Exception& e) {
        WriteGeneratorLog(QStringLiteral("例外: ") + e.message());
        WriteLog(QStringLiteral("GeneratePageFromImage - 例外: ") + FailureReason(e.message(), window_));
        return false;
    }
}
