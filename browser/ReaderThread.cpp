#include "browser/ReaderThread.h"

#include "core/Log.h"
#include "core/WindowMessageIds.h"
#include "platform/events/WindowMessages.h"

TCDPReaderThread::TCDPReaderThread(const plat::WsConnection& connection, const void* window)
    : FConnection(connection) {
    // The window's identity: the main window object, as eight hexadecimal digits.
    const quint32 hwnd = quint32(quintptr(window) & 0xFFFFFFFFu);
    WriteLog(QStringLiteral("TCDPReaderThread ctor: hwnd=") +
             QStringLiteral("%1").arg(hwnd, 8, 16, QLatin1Char('0')).toUpper());
    // Started last, once the connection copy and both flags that Execute uses are initialised.
    thread_ = std::thread([this] { Execute(); });
}

TCDPReaderThread::~TCDPReaderThread() {
    Terminate();
    if (thread_.joinable())
        thread_.join();
}

void TCDPReaderThread::Execute() {
    WriteLog(QStringLiteral("TCDPReaderThread Execute: start"));
    try {
        while (!terminated_) {
            QString message = plat::WS_Recv(FConnection);
            // Taken before the move below, after which the message's own size is no longer
            // meaningful.
            const qsizetype size = message.size();
            // The message goes to the main thread first; this thread's lines follow it.
            if (size > 0)
                plat::MessageTarget::Post(WM_CDPMSG, 0, 0, std::move(message));
            WriteLog(QStringLiteral("TCDPReaderThread WS_Recv returned, len=") + QString::number(size));
            if (size == 0) {
                WriteLog(QStringLiteral("TCDPReaderThread: empty msg → break"));
                break;
            }
            WriteLog(QStringLiteral("TCDPReaderThread: PostMessage(WM_CDPMSG)"));
        }
    } catch (...) {
        WriteLog(QStringLiteral("TCDPReaderThread: exception → notify error"));
        // wParam 1 marks the lost connection; 0 goes with a message's text.
        plat::MessageTarget::Post(WM_CDPMSG, 1, 0);
    }
    WriteLog(QStringLiteral("TCDPReaderThread Execute: end"));
    finished_ = true;
}
