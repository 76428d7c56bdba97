#pragma once
// The one thread that reads the DevTools WebSocket: every whole message is posted to
// the main window as WM_CDPMSG through the window-message layer.
#include "platform/websocket/WsConnection.h"

#include <atomic>
#include <thread>

class TCDPReaderThread {
  public:
    // window: the receiving window, whose identity the start logs.
    TCDPReaderThread(const plat::WsConnection& connection, const void* window);
    ~TCDPReaderThread();
    TCDPReaderThread(const TCDPReaderThread&) = delete;
    TCDPReaderThread& operator=(const TCDPReaderThread&) = delete;

    void Terminate() { terminated_ = true; }
    bool Finished() const { return finished_; }

  private:
    void Execute();

    plat::WsConnection FConnection;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};
