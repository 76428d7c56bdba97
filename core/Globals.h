#pragma once
// The log's file switch, the one process-wide setting (see ARCHITECTURE.md).
#include <atomic>

// Non-zero: log lines also go to the day's log file. Read by WriteLog on every thread.
extern std::atomic<int> g_SaveLog;
