// The one thread that reads the DevTools WebSocket: every whole message is posted to
// the main window as WM_CDPMSG.
#include "browser/Session.h"
#include "browser/Transport.h"
#include "platform/ui/WindowMessages.h"
#include "shell/Log.h"
#include "shell/MainWindow.h"
#include "shell/WindowMessageIds.h"

#include <atomic>
#include <memory>
#include <thread>

namespace {

class TCDPReaderThread {
  public:
    TCDPReaderThread(const plat::WsConnection& connection) : FConnection(connection) {
        // The window's identity: the main window object, as eight hexadecimal digits.
        const quint32 hwnd = quint32(quintptr(Form1) & 0xFFFFFFFFu);
        WriteLog(QStringLiteral("TCDPReaderThread ctor: hwnd=") +
                 QStringLiteral("%1").arg(hwnd, 8, 16, QLatin1Char('0')).toUpper());
        thread_ = std::thread([this] { Execute(); });
    }

    ~TCDPReaderThread() {
        Terminate();
        if (thread_.joinable())
            thread_.join();
    }

    void Terminate() { terminated_ = true; }
    bool Finished() const { return finished_; }

  private:
    void Execute() {
        WriteLog(QStringLiteral("TCDPReaderThread Execute: start"));
        try {
            while (!terminated_) {
                QString message = plat::WS_Recv(FConnection);
                WriteLog(QStringLiteral("TCDPReaderThread WS_Recv returned, len=") +
                         QString::number(message.size()));
                if (message.isEmpty()) {
                    WriteLog(QStringLiteral("TCDPReaderThread: empty msg → break"));
                    break;
                }
                plat::MessageTarget::Post(WM_CDPMSG, 0, 0, std::move(message));
                WriteLog(QStringLiteral("TCDPReaderThread: PostMessage(WM_CDPMSG)"));
            }
        } catch (...) {
            WriteLog(QStringLiteral("TCDPReaderThread: exception → notify error"));
            plat::MessageTarget::Post(WM_CDPMSG, 1, 0);
        }
        WriteLog(QStringLiteral("TCDPReaderThread Execute: end"));
        finished_ = true;
    }

    plat::WsConnection FConnection;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

std::unique_ptr<TCDPReaderThread> g_ReaderThread;

} // namespace

void StartReaderThread() {
    if (!g_ReaderThread)
        g_ReaderThread = std::make_unique<TCDPReaderThread>(g_CDPSocket);
}

bool ReaderThreadRunning() {
    return g_ReaderThread != nullptr;
}

void StopReaderThread() {
    if (!g_ReaderThread)
        return;
    g_ReaderThread->Terminate();
    // Shutting the socket down makes the blocked receive return at once, so the join
    // below never waits on the browser.
    if (g_CDPSocket.IsOpen())
        plat::ShutdownWebSocket(g_CDPSocket);
    g_ReaderThread.reset();
}

void CloseDevToolsSocket() {
    plat::CloseWebSocket(g_CDPSocket);
}
