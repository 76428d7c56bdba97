#pragma once
// The tests of the filings window and of the page generator look at its private values through
// this one friend.
#include "filings/ReportWindow.h"

class ReportWindowProbe {
  public:
    static plat::http::CancelCheck& cancelled(TChatGPT& window) { return window.FCancelled; }
    static const QString& reportApiKey(const TChatGPT& window) { return window.FReportApiKey; }
    static QPlainTextEdit* logMemo(const TChatGPT& window) { return window.FLogMemo; }
};
