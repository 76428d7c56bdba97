#pragma once
// The program entry and the single-instance guard.
#include "platform/process/SingleInstance.h"

#include <QString>
#include <memory>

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

struct ProgramFolders;
// The day's log file of the program folders (log/yyyymmdd.txt).
QString DayLogPath(const ProgramFolders& folders);

// Runs the program; its exit status: 0, or 1 when a run with Quit 1 failed.
int ProgramEntry(int argc, char** argv);
