#include "browser/CaptureSlots.h"

#include "platform/files/Files.h"
#include "platform/protect/Protect.h"
#include "platform/text/Exception.h"
#include "shell/Log.h"

int g_PendingPdfId = 0;
QString g_PendingPdfPath;
int g_PendingPngId = 0;
QString g_PendingPngPath;

namespace {

using plat::json::Value;

struct CaptureSlot {
    int* id;
    QString* path;
    const char* saved;
    const char* failed;
};

// Writes the capture when the reply carries its data; true when the message is done.
bool tryWriteCapture(const Value& message, const CaptureSlot& slot) {
    if (*slot.id == 0 || slot.path->isEmpty() || !message.find(u"id"))
        return false;
    bool ok = false;
    const int id = message.find(u"id")->text().toInt(&ok);
    if (!ok || id != *slot.id)
        return false;
    const Value* result = message.find(u"result");
    if (result && !result->isObject())
        result = nullptr;
    bool hasData = false;
    const Value* dataValue = result ? result->find(u"data") : nullptr;
    hasData = dataValue && dataValue->isString();
    const QString data = hasData ? dataValue->stringValue() : QString();
    if (!result || !hasData)
        return false;
    try {
        const auto bytes = plat::Base64DecodeStrict(data);
        if (!bytes)
            throw plat::Exception(QStringLiteral("invalid Base64 data"));
        QString error;
        if (!plat::WriteAllBytes(*slot.path, *bytes, &error))
            throw plat::Exception(error.isEmpty() ? QStringLiteral("cannot write ") + *slot.path : error);
        WriteLog(QString::fromUtf8(slot.saved) + *slot.path);
        *slot.id = 0;
        slot.path->clear();
    } catch (const plat::Exception& e) {
        WriteLog(QString::fromUtf8(slot.failed) + e.message());
    }
    return true;
}

} // namespace

bool TryWriteCapture(const plat::json::Value& message) {
    if (tryWriteCapture(message,
                        {&g_PendingPdfId, &g_PendingPdfPath, "PDF saved: ", "printBackground save failed: "}))
        return true;
    return tryWriteCapture(
        message, {&g_PendingPngId, &g_PendingPngPath, "PNG saved: ", "captureScreenshot save failed: "});
}
