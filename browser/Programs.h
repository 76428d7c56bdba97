#pragma once
// Starting other programs from the page.
#include <QString>
#include <QStringList>

// Splits a command line into arguments the way programs read theirs on the platform the page
// scripts were written for, without a shell: blanks and tabs separate, double quotes group and
// are removed, "" inside quotes is one quote, and backslashes are literal except before a double
// quote (2n backslashes give n and the quote groups, 2n+1 give n and a literal quote).
QStringList SplitCommandLine(const QString& commandLine);

// Starts the program (a bare name: the one in programFolder, else the first on PATH) in its
// own folder with the split arguments, or opens a document or folder with the desktop's
// opener. False when nothing was found or started; throws plat::Exception for characters
// that are not allowed in the path.
bool RunProgram(const QString& exe, const QString& args, const QString& programFolder);
