#include "browser/ClosingBrowser.h"

#include "core/Log.h"

namespace {
// How long the browser may take to end by itself after it was asked to close.
constexpr int kBrowserExitGraceMs = 1500;
} // namespace

ClosingBrowser& ClosingBrowser::operator=(ClosingBrowser&& other) noexcept {
    if (this != &other) {
        End();
        process_ = std::move(other.process_);
    }
    return *this;
}

void ClosingBrowser::End() {
    if (!process_)
        return;
    if (!process_->WaitForExit(kBrowserExitGraceMs))
        WriteLog(QStringLiteral("EndBrowserProcess: the browser did not close by itself; ending it"));
    process_.reset();
}
