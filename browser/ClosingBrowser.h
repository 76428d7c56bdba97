#pragma once
// The launched browser's process once the program has asked the browser to close: it is
// given a moment to end by itself and is ended when it does not. Whoever ends the program
// holds it, so the rest of the program's end runs while the browser closes.
#include "platform/process/ChildProcess.h"

#include <memory>

class ClosingBrowser {
  public:
    ClosingBrowser() = default;
    explicit ClosingBrowser(std::unique_ptr<plat::ChildProcess> process) : process_(std::move(process)) {}
    // A process still held is ended here.
    ~ClosingBrowser() { End(); }
    ClosingBrowser(ClosingBrowser&&) noexcept = default;
    // The process held before is ended first.
    ClosingBrowser& operator=(ClosingBrowser&& other) noexcept;
    ClosingBrowser(const ClosingBrowser&) = delete;
    ClosingBrowser& operator=(const ClosingBrowser&) = delete;

    // Waits a short grace for the process to end by itself, logs when it did not, and ends
    // it; nothing is held afterwards.
    void End();
    bool Holds() const { return process_ != nullptr; }

  private:
    std::unique_ptr<plat::ChildProcess> process_;
};
