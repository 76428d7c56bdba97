#pragma once
// The program entry and the single-instance guard.
#include "platform/process/SingleInstance.h"

#include <QString>
#include <memory>

class TChatGPT;
class TForm1;

// The lock name: the program file's name without its extension, in lower case.
QString InstanceNameFromPath(const QString& programPath);

// The lock lives as long as the program runs.
bool AcquireInstanceMutex(plat::SingleInstanceLock& lock);
void ReleaseInstanceMutex(plat::SingleInstanceLock& lock);

// Whether the window is shown at start: always, unless it starts hidden and its
// notification-area icon is there to show it later.
namespace plat {
class TrayIcon;
}
bool MustShowAtStart(bool startHidden, const plat::TrayIcon* icon);

// The filings report window with its own settings and the chat-completion service's from the
// main window's settings file, handed to the main window (which brings it on screen).
std::unique_ptr<TChatGPT> BuildReportWindow(TForm1& form);

// Runs the program; its exit status: 0, or 1 when a run with Quit 1 failed.
int ProgramEntry(int argc, char** argv);
