#pragma once
// The program entry and the single-instance guard.
#include <QString>

// The lock name: the program file's name without its extension, in lower case.
QString InstanceNameFromPath(const QString& programPath);

bool AcquireInstanceMutex();
void ReleaseInstanceMutex();

// Runs the program; always returns 0.
int ProgramEntry(int argc, char** argv);
