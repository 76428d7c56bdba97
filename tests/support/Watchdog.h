#pragma once
// Ends the test program when a scope outlasts its bound: a test of something that used to hang
// fails at once instead of holding the run until the test time-out. The bound is generous; it
// is no measure of speed.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class Watchdog {
  public:
    Watchdog(std::chrono::seconds bound, std::string what)
        : thread_([this, bound, what = std::move(what)] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, bound, [this] { return finished_; })) {
                  std::fprintf(stderr, "still running after %llds: %s\n",
                               static_cast<long long>(bound.count()), what.c_str());
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_; // last: starts once the members above exist
};

} // namespace testsupport
