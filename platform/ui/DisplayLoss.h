#pragma once
// The display connection's end. When the X server goes away, the display layer reports it
// and ends the process with exit(); the handler runs once, on the thread that noticed,
// just before that, so the program can close what must not outlive it.
#include <QString>
#include <functional>

namespace plat {

void OnDisplayLost(std::function<void(const QString& why)> handler);

// The text of a display-layer message that says the display connection is gone, or empty
// text when the message says something else.
QString DisplayLossReason(const QString& message);

} // namespace plat
