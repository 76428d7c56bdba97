#include "core/Log.h"

#include "core/Globals.h"
#include "core/MemoLines.h"
#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "platform/text/Text.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStatusBar>
#include <QThread>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

// Guards the log stream: held only for the open, close and each append.
std::mutex g_logLock;
// Never destroyed: a thread may still log while the process ends through exit() (the
// display layer does that), so nothing here runs a destructor at exit.
std::unique_ptr<plat::SharedFile>& g_LogStream = *new std::unique_ptr<plat::SharedFile>;
std::unique_ptr<plat::SharedFile>& g_DataLogStream = *new std::unique_ptr<plat::SharedFile>;

// Touched on the main thread only.
QPointer<QStatusBar> g_statusBar;

bool onMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The status bar shows one line: a long one (a page's payload, say) as its head and its length,
// so laying it out never costs more than a short line. The log file gets the whole line.
void showInStatusBar(const QString& fullText) {
    const QString text = MemoLine(fullText);
    if (onMainThread()) {
        if (g_statusBar)
            g_statusBar->showMessage(text);
        return;
    }
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    // Queued to the main thread; the logging thread never waits for it.
    QMetaObject::invokeMethod(
        app,
        [text] {
            if (g_statusBar)
                g_statusBar->showMessage(text);
        },
        Qt::QueuedConnection);
}

std::unique_ptr<plat::SharedFile> openShared(const QString& path) {
    auto file = std::make_unique<plat::SharedFile>();
    QString error;
    if (!file->Open(path, &error))
        throw plat::FileOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, error));
    return file;
}

} // namespace

QByteArray FormatLogLine(const QString& text) {
    const QString stamp =
        plat::FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss:zzz"), QDateTime::currentDateTime());
    return (stamp + QLatin1Char(' ') + text + QStringLiteral("\r\n")).toUtf8();
}

void WriteLog(const QString& text) {
    try {
        showInStatusBar(text);
        if (g_SaveLog.load() == 0)
            return;
        const QByteArray line = FormatLogLine(text);
        std::lock_guard lock(g_logLock);
        if (g_LogStream)
            g_LogStream->Append(line);
    } catch (...) {
        // A line that cannot be written is lost; the caller goes on.
    }
}

void WriteStandardError(const QString& text) {
    const QByteArray line = "morvexa: " + text.toUtf8() + "\n";
    [[maybe_unused]] auto n = ::write(2, line.constData(), size_t(line.size()));
}

void OpenLogStream(const QString& path) {
    auto file = openShared(path);
    std::lock_guard lock(g_logLock);
    g_LogStream = std::move(file);
}

void CloseLogStream() {
    std::lock_guard lock(g_logLock);
    g_LogStream.reset();
}

bool LogStreamOpen() {
    std::lock_guard lock(g_logLock);
    return g_LogStream != nullptr;
}

void OpenDataLogStream(const QString& path) {
    auto file = openShared(path);
    std::lock_guard lock(g_logLock);
    g_DataLogStream = std::move(file);
}

void CloseDataLogStream() {
    std::lock_guard lock(g_logLock);
    g_DataLogStream.reset();
}

void SetLogStatusBar(QStatusBar* bar) {
    g_statusBar = bar;
}
