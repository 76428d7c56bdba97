/*
 * Sends one picture with a prompt to the chat-completion service and turns the JSON answer into a
 * page file, a SQL text and the captions and names of two fields. GeneratePageFromImage drives the
 * sequence: path checks, request, extraction of the answer, saving of the raw texts, then the
 * page. Model, page kind and output folder are read from the window's GeneratorExchange and the
 * SQL and field texts go back into it, so the caller fills it before the call and reads it after a
 * true result. A plat::Exception thrown on the way ends in GeneratePageFromImage, which logs it
 * and returns false.
 */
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

#include <QDateTime>
#include <optional>

namespace {

// The slash is added only when missing: "out" and "out/" both give "out/a.html" for "a.html". An
// empty folder would give "/a.html", a path at the root, so callers need a real folder.
QString JoinPath(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Turns the writer's false into an exception, so a failed write stops the steps after it.
void WriteUtf8FileOrThrow(const QString& path, const QString& text) {
    if (!WriteTextFile(path, text))
        throw plat::Exception(QStringLiteral("Cannot create file \"%1\".").arg(path));
}

// A failed request's error text as one log line: its first line, then the service's own message
// when a reply follows (an error status). No key of the window reaches it.
QString FailureReason(const QString& errorText, const TChatGPT& window) {
    // Splits the layout built by RequestPageFromImage: "[Chat Error] HTTP=429 ..." before the
    // first line feed, the service's body after it. Text without a line feed is kept whole.
    const qsizetype lineEnd = errorText.indexOf(QLatin1Char('\n'));
    QString reason = errorText;
    if (lineEnd >= 0) {
        const QString message = ChatErrorMessage(errorText.mid(lineEnd + 1).toUtf8());
        reason = errorText.left(lineEnd);
        if (!message.isEmpty())
            reason += QStringLiteral(": ") + message;
    }
    // Masking comes last so that it also covers the service's message, which may quote a key back.
    return window.WithoutSecrets(reason);
}

} // namespace

PageGeneration::PageGeneration(TChatGPT& window, ChatSettings chat, QString programFolder)
    : window_(window), chat_(std::move(chat)), programFolder_(std::move(programFolder)) {}

void PageGeneration::WriteGeneratorLog(const QString& text) {
    window_.WriteGeneratorLog(text);
}

// An empty file has an empty Base64 text and gives an empty result, which the caller reports as a
// failed conversion. Otherwise the form is "data:image/png;base64," followed by the encoded bytes.
QString PageGeneration::ImageFileToDataUrl(const QString& imagePath) {
    const QByteArray bytes = ReadFileBytesOrThrow(imagePath);
    const QString base64 = EncodeBase64(bytes);
    if (base64.isEmpty())
        return {};
    return QStringLiteral("data:") + MimeTypeOfFile(imagePath) + QStringLiteral(";base64,") + base64;
}

// Has three outcomes: the raw reply body for status 200, a text starting with "[ERROR]" or "[Chat
// Error]" for a failure it can describe, and an exception when no reply came.
// GeneratePageFromImage recognises failures by those two prefixes, so a change to them must be
// made in both places.
QString PageGeneration::RequestPageFromImage(const QString& imagePath, const QString& promptText,
                                             const QString& templatePath, const QString& tableName) {
    // The key of the page request is the report run's bearer key from now on.
    const QString key = window_.AdoptPageRequestKey();
    // Checked before the picture is read and encoded, which would be wasted work without a key.
    if (key.isEmpty())
        return QStringLiteral("[ERROR] OPENAI_API_KEY 未設定");

    WriteGeneratorLog(QStringLiteral("画像読込開始"));
    const QString dataUrl = ImageFileToDataUrl(imagePath);
    if (dataUrl.isEmpty())
        return QStringLiteral("[ERROR] 画像のBase64変換に失敗しました");
    WriteGeneratorLog(QStringLiteral("画像Base64変換完了"));

    WriteGeneratorLog(QStringLiteral("JSON組立開始"));
    const GeneratorExchange& values = window_.generatorExchange();
    // A name of blanks only counts as empty after trimming and takes the default below.
    QString model = plat::TrimControl(values.FModelName);
    if (model.isEmpty())
        model = QStringLiteral("gpt-4.1-mini");
    // A missing template does not end the request; the prompt is then built with empty template
    // text.
    const QString templateText =
        plat::FileExists(templatePath) ? ReadTemplateFile(templatePath).text : QString();
    const QString prompt = PagePrompt(promptText, values.FPageKind, tableName, templateText);
    const QByteArray body = PageRequestBody(model, prompt, dataUrl).toUtf8();

    WriteGeneratorLog(QStringLiteral("API送信開始"));
    // The key of the page request and the window's cancel check.
    const ChatExchange exchange =
        ExchangeOnce(chat_, key, window_.CancelCheck(), body, plat::RunBlockingCall);
    if (!exchange.replied) {
        // The transport's text; the key stays out of it whatever the text holds.
        throw plat::Exception(WithoutSecret(QStringLiteral("HTTP: ") + exchange.failure, key));
    }
    // An exchange may count as replied and still carry no HTTP status; it is reported apart from
    // the transport failure above.
    if (exchange.status == 0)
        return QStringLiteral("[ERROR] 応答なし");
    const QString reply = exchange.Text();
    // Only 200 counts as success. Other codes, redirects included, become an error text.
    if (exchange.status == 200) {
        WriteGeneratorLog(QStringLiteral("API応答受信完了"));
        return reply;
    }
    WriteGeneratorLog(QStringLiteral("APIエラー発生"));
    // The status stays on one line and the body starts after the first line feed, because
    // FailureReason cuts there.
    return QStringLiteral("[Chat Error] HTTP=") + QString::number(exchange.status) + QLatin1Char(' ') +
           ChatStatusReason(exchange.statusLine) + exchange.RedirectNote() + QLatin1Char('\n') + reply;
}

// Returns true only after the reply files and the page have been written; each refusal or
// plat::Exception gives false.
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
        // A chat-completion reply is a JSON object and starts with a brace, so neither prefix can
        // be mistaken for a genuine reply.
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
        window_.ShowGeneratorAnswer(answer);

        // Saved before the answer is checked, so a rejected answer can still be examined on disk.
        const ReplyFiles files = SaveReplyFiles(reply, answer);
        // An answer that is not one JSON object carries no page: a failure, not an empty page.
        if (const auto parsed = plat::json::Parse(answer); !parsed || !parsed->isObject()) {
            // Valid JSON of another kind, such as an array, ends here too. WritePage has not run,
            // so it has stored no SQL or field texts in the exchange.
            WriteGeneratorLog(QStringLiteral("応答がJSONオブジェクトではありません"));
            return false;
        }
        const QString pagePath = WritePage(answer, tableName);
        WriteGeneratorLog(QStringLiteral("HTML: ") + pagePath);
        WriteGeneratorLog(QStringLiteral("保存完了"));
        WriteGeneratorLog(QStringLiteral("JSON: ") + files.reply);
        WriteGeneratorLog(QStringLiteral("TEXT: ") + files.answer);
        WriteGeneratorLog(QStringLiteral("完了"));
        return true;
    } catch (const plat::Exception& e) {
        WriteGeneratorLog(QStringLiteral("例外: ") + e.message());
        WriteLog(QStringLiteral("GeneratePageFromImage - 例外: ") + FailureReason(e.message(), window_));
        return false;
    }
}

// Creates the output folder when needed and throws if that fails.
PageGeneration::ReplyFiles PageGeneration::SaveReplyFiles(const QString& reply, const QString& answer) {
    const QString outputFolder = JoinPath(programFolder_, QStringLiteral("output"));
    if (!plat::ForceDirectories(outputFolder))
        throw plat::Exception(QStringLiteral("Cannot create folder \"%1\".").arg(outputFolder));
    // The time is taken once so that both files share one stem and can be paired. Milliseconds
    // keep runs within the same second apart; in the pattern, minutes are "nn" because "mm" is the
    // month.
    const QString base =
        QStringLiteral("webapp_from_image_") +
        plat::FormatDateTime(QStringLiteral("yyyymmdd_hhnnss_zzz"), QDateTime::currentDateTime());
    const ReplyFiles files{JoinPath(outputFolder, base + QStringLiteral("_response.json")),
                           JoinPath(outputFolder, base + QStringLiteral("_result.txt"))};
    // The raw reply goes first; if the second write throws, this file remains.
    WriteUtf8FileOrThrow(files.reply, reply);
    WriteUtf8FileOrThrow(files.answer, answer);
    return files;
}

// Stores the answer's values before writing the file. When the write throws, the exchange already
// holds the new values although the run failed, so callers must go by the result of
// GeneratePageFromImage.
QString PageGeneration::WritePage(const QString& answer, const QString& tableName) {
    // A non-const reference, so the assignments below reach the window's own exchange.
    GeneratorExchange& values = window_.generatorExchange();
    const QString html = ReadReplyField(answer, QStringLiteral("html"));
    const QString sql = ReadReplyField(answer, QStringLiteral("sql"));
    values.FField1Caption = ReadReplyField(answer, QStringLiteral("field1_caption"));
    values.FField1Name = ReadReplyField(answer, QStringLiteral("field1_name"));
    values.FField2Caption = ReadReplyField(answer, QStringLiteral("field2_caption"));
    values.FField2Name = ReadReplyField(answer, QStringLiteral("field2_name"));
    values.FGeneratedSql = sql;

    // For the table "orders", kind "card" gives "orders.html" and kind "list" gives
    // "orderslist.html". The kind must be one of these two, since the path stays empty for
    // another.
    QString pagePath;
    if (values.FPageKind == QLatin1String("card"))
        pagePath = JoinPath(values.FOutputFolder, tableName + QStringLiteral(".html"));
    else if (values.FPageKind == QLatin1String("list"))
        pagePath = JoinPath(values.FOutputFolder, tableName + QStringLiteral("list.html"));
    WriteUtf8FileOrThrow(pagePath, html);
    return pagePath;
}
