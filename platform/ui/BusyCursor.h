#pragma once
// The hour-glass cursor over the program's windows while a long operation runs on the main thread.
#include <functional>

namespace plat {

// Set for the object's life; objects nest, each taking back its own. Does nothing off the main
// thread or without a GUI application.
class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    bool set_ = false;
};

// Paints at once what changed in the program's windows (their update requests, and the frames
// the paced windows hold), and handles nothing else: user input, timers, socket notifiers and
// other posted events wait for the message loop. For a call that blocks the main thread.
void PaintWhatChanged();

// A call that blocks the main thread (a transfer, say) with a sign of life: the busy cursor while
// the object lives, and a cancel check for the call that paints what changed (at most once per
// 16 ms) before it asks the caller's check (none: never cancelled).
class BlockingCall {
  public:
    explicit BlockingCall(std::function<bool()> cancelled);
    // Valid while the object lives.
    const std::function<bool()>& Check() const { return check_; }

  private:
    BusyCursor cursor_;
    std::function<bool()> check_;
};

// Runs call inside a BlockingCall made from cancelled, handing it the BlockingCall's check.
void RunBlockingCall(const std::function<bool()>& cancelled,
                     const std::function<void(const std::function<bool()>& check)>& call);

} // namespace plat
