/*
 * Supplies the review tests with a config.ini section, scripted dialog answers and a search for
 * leaked text. The recorder installs one process-wide answerer, so only one should live at a time.
 */
#include "tests/support/core/ReviewSetup.h"

#include "tests/support/FakeChatServer.h"
#include "tests/support/Utf16Le.h"

#include <QDirIterator>
#include <QFile>

namespace testsupport {

QByteArray ChatSection(const FakeChatServer& chat, const QString& protectedKey, int responseTimeoutMs) {
    return "[ChatGPT]\r\napiKey=" + protectedKey.toUtf8() +
           "\r\nmodel=gpt-4o\r\nBaseURL=" + chat.baseUrl().toUtf8() + "\r\nCAFile=" + chat.caFile().toUtf8() +
           "\r\nConnectTimeout=2000\r\nResponseTimeout=" + QByteArray::number(responseTimeoutMs) + "\r\n";
}

DialogRecorder::DialogRecorder() {
    plat::SetDialogAnswerer([this](const QString& caption, const QString& text, plat::DialogButtons buttons) {
        if (onShow)
            onShow();
        // Added after onShow has run, so onShow sees only the earlier dialogs in shown.
        shown.append(Shown{caption, text, buttons});
        return buttons == plat::DialogButtons::YesNo ? yesNoAnswer : plat::DialogResult::Ok;
    });
}

DialogRecorder::~DialogRecorder() {
    // The answerer holds this object's address and must not outlive it.
    plat::SetDialogAnswerer({});
}

QStringList DialogRecorder::texts() const {
    QStringList out;
    for (const Shown& s : shown)
        out.append(s.text);
    return out;
}

QStringList FilesHolding(const QString& folder, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // Both encodings are needed: "ab" is the bytes 61 62 in UTF-8 but 61 00 62 00 in UTF-16LE, and
    // neither search finds the other.
    const QByteArray utf16 = Utf16Le(text);
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (bytes.contains(utf8) || bytes.contains(utf16))
            out.append(file.fileName());
    }
    return out;
}

} // namespace testsupport
