#pragma once
// The program folders, set once at start, and the log's file switch.
#include <QString>
#include <atomic>

extern QString g_ExeDir;     // the program folder, ending with "/"
extern QString g_LogDir;     // g_ExeDir + "log/"
extern QString g_ChatLogDir; // g_ExeDir + "log_chatgpt/"
extern QString g_IncludeDir; // g_ExeDir + "include/"
extern QString g_FormatDir;  // g_ExeDir + "format/"
extern QString g_TmpDir;     // g_ExeDir + "tmp/"
extern QString g_WwwFmtDir;  // g_ExeDir + "www/fmt/"

// Non-zero: log lines also go to the day's log file. Read by WriteLog on every thread.
extern std::atomic<int> g_SaveLog;

// Sets the folder globals from the program folder.
void SetProgramFolders(const QString& exeDir);
