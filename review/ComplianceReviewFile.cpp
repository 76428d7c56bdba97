// The review of one text file into a result file.
#include "core/JsonText.h"
#include "core/TextFiles.h"
#include "platform/text/Exception.h"
#include "platform/text/Replacing.h"
#include "review/ComplianceReview.h"
#include "review/FendrelRequest.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString Failure(const QString& error, const QString& member = QString(), const QString& value = QString()) {
    QString answer = QStringLiteral("{\"ok\":false,\"error\":") + JsonQuote(error);
    if (!member.isEmpty())
        answer += QStringLiteral(",\"") + member + QStringLiteral("\":") + JsonQuote(value);
    return answer + QLatin1Char('}');
}

} // namespace

QString ComplianceReview::RunFendrelFile(const QString& path1, const QString& path2,
                                         const QString& promptName) {
    if (path1.isEmpty())
        return Failure(QStringLiteral("empty path1"));
    if (path2.isEmpty())
        return Failure(QStringLiteral("empty path2"));
    const QString prompt = promptName.isEmpty() ? QStringLiteral("prompt1.txt") : promptName;
    // The prompt lies beside the program, wherever the program was started from.
    const QString promptPath = QDir(programFolder_).filePath(prompt);
    if (!QFileInfo(path1).isFile())
        return Failure(QStringLiteral("input file not found"), QStringLiteral("path1"), path1);
    if (!QFileInfo(promptPath).isFile())
        return Failure(QStringLiteral("prompt file not found"), QStringLiteral("prompt"), prompt);

    try {
        const QString inputText = ReadTextFile(path1);
        const QString promptText = ReadTextFile(promptPath);
        if (IsBlankText(inputText))
            return Failure(QStringLiteral("empty input text"));
        const FendrelOutcome outcome = CallChatGPTForFendrel(promptText, inputText);
        const bool written = WriteTextFile(path2, outcome.text);
        window_.SetMemo2Text(plat::CrLfLineBreaks(outcome.text));
        if (!outcome.ok())
            return Failure(outcome.failure);
        if (!written)
            return Failure(QStringLiteral("result file not written"), QStringLiteral("path2"), path2);
        return QStringLiteral("{\"ok\":true,\"path2\":") + JsonQuote(path2) +
               QStringLiteral(",\"message\":\"fendrel completed\"}");
    } catch (const plat::Exception& e) {
        return Failure(e.message());
    }
}
