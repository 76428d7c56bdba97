// The compliance review's construction, the review button and the page bridge's FendrelFile.
#include "review/ComplianceReview.h"

#include "platform/json/Json.h"
#include "platform/text/Exception.h"
#include "platform/text/Replacing.h"
#include "platform/text/Text.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

QString Stamp() {
    return plat::FormatDateTime(QStringLiteral("yyyymmddhhnnsszzz"), QDateTime::currentDateTime());
}

// The reason of a failed answer of RunFendrelFile, on one line; empty when it succeeded.
QString FailureOf(const QString& answer) {
    const auto parsed = plat::json::Parse(answer);
    if (!parsed || !parsed->isObject())
        return QStringLiteral("unreadable review answer");
    const plat::json::Value* ok = parsed->find(u"ok");
    if (ok && ok->boolValue())
        return QString();
    const plat::json::Value* error = parsed->find(u"error");
    return plat::LineBreaksAsBlanks(error ? error->text() : QStringLiteral("review failed"));
}

void CopyReplacing(const QString& from, const QString& to) {
    QFile::remove(to);
    QFile source(from);
    if (!source.copy(to))
        throw plat::FileOpenError(
            QStringLiteral("Cannot copy \"%1\" to \"%2\". %3").arg(from, to, source.errorString()));
}

} // namespace

ComplianceReview::ComplianceReview(ReviewWindow& window, ChatCompletionClient& client, TokenList& tokens,
                                   WaitingStep& step, QString programFolder, QString chatLogFolder,
                                   QString model)
    : window_(window), client_(client), tokens_(tokens), step_(step),
      programFolder_(std::move(programFolder)), chatLogFolder_(std::move(chatLogFolder)),
      model_(std::move(model)) {}

void ComplianceReview::BtnRecv1Click() {
    RunReview(false);
}

void ComplianceReview::FendrelFile() {
    step_.SetStepWaiting();
    const QString failure = RunReview(true);
    if (!failure.isEmpty())
        throw plat::Exception(failure);
}

QString ComplianceReview::RunReview(bool releaseWithoutInput) {
    window_.SetProgressRange(0, 100);
    window_.SetProgressPosition(0);
    window_.ProcessMessages();

    const QString outputDir = programFolder_ + QStringLiteral("output/");
    const QString inputPath = outputDir + QStringLiteral("text.txt");
    if (!QFileInfo(inputPath).isFile()) {
        window_.ShowDialog(QStringLiteral("URLを入力しブラウザにページを表示してください。"),
                           plat::DialogButtons::Ok);
        // A script whose page asked for the review must not wait for ever; a click leaves a
        // waiting step (a page still loading) as it is.
        if (releaseWithoutInput)
            step_.ReleaseStep();
        return QStringLiteral("review input not found: ") + inputPath;
    }
    if (window_.ShowDialog(QStringLiteral("フェンドレルを実行します。\nよろしいですか？"),
                           plat::DialogButtons::YesNo) != plat::DialogResult::Yes) {
        window_.ProcessMessages();
        step_.ReleaseStep();
        return QString();
    }

    const auto reset = [this] {
        step_.ReleaseStep();
        window_.SetBusyCursor(false);
        window_.SetProgressPosition(0);
        window_.SetReviewButtonEnabled(true);
    };
    QString failure;
    try {
        window_.SetReviewButtonEnabled(false);
        window_.SetBusyCursor(true);
        window_.ClearMemo10();
        window_.SetProgressPosition(10);
        window_.AddMemo10Line(QStringLiteral("ChatGPT準備"));
        window_.ProcessMessages();

        const QString copyPath = outputDir + QStringLiteral("text_") + Stamp() + QStringLiteral(".txt");
        CopyReplacing(inputPath, copyPath);
        const QString resultPath = outputDir + QStringLiteral("result_") + Stamp() + QStringLiteral(".txt");

        window_.SetProgressPosition(30);
        window_.AddMemo10Line(QStringLiteral("フェンドレルを実行中"));
        window_.ProcessMessages();

        failure = FailureOf(RunFendrelFile(inputPath, resultPath, QStringLiteral("prompt1.txt")));

        window_.SetProgressPosition(100);
        window_.AddMemo10Line(failure.isEmpty() ? QStringLiteral("フェンドレル完了")
                                                : QStringLiteral("フェンドレル失敗: ") + failure);
        window_.ProcessMessages();

        // A failed review keeps its input, so it can be run again.
        if (failure.isEmpty() && QFileInfo::exists(inputPath) && !QFile::remove(inputPath))
            throw plat::FileOpenError(QStringLiteral("Cannot delete file \"%1\".").arg(inputPath));
    } catch (...) {
        reset();
        throw;
    }
    reset();
    return failure;
}
