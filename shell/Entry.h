#pragma once
// The program entry and the single-instance guard.
#include "platform/process/SingleInstance.h"

#include <QString>

// The lock name: the program file's name without its extension, in lower case.
QString InstanceNameFromPath(const QString& programPath);

// The lock lives as long as the program runs.
bool AcquireInstanceMutex(plat::SingleInstanceLock& lock);
void ReleaseInstanceMutex(plat::SingleInstanceLock& lock);

// Runs the program; always returns 0.
int ProgramEntry(int argc, char** argv);
