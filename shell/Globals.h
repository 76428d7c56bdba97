#pragma once
// Program-wide folders and values set while the main window is built.
#include <QString>
#include <atomic>

extern QString g_ExeDir;     // the program folder, ending with "/"
extern QString g_LogDir;     // g_ExeDir + "log/"
extern QString g_ChatLogDir; // g_ExeDir + "log_chatgpt/"
extern QString g_IncludeDir; // g_ExeDir + "include/"
extern QString g_FormatDir;  // g_ExeDir + "format/"
extern QString g_TmpDir;     // g_ExeDir + "tmp/"
extern QString g_WwwFmtDir;  // g_ExeDir + "www/fmt/"

extern std::atomic<int> g_SaveLog; // non-zero: log lines also go to the day's log file
extern QString g_PromptText;       // the text of prompt1.txt
extern QString g_ImagePath;        // the generator's chosen picture

// The section HTML of config.ini.
extern QString g_HtmlRangeStart, g_HtmlRangeEnd, g_HtmlRowStart, g_HtmlRowEnd, g_HtmlColStart, g_HtmlColEnd;
// Top, Left, Height and Width of the section Browser.
extern int g_BrowserTop, g_BrowserLeft, g_BrowserHeight, g_BrowserWidth;

// Sets the folder globals from the program folder.
void SetProgramFolders(const QString& exeDir);
