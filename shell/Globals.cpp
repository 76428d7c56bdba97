/*
 * Defines the program-wide folders and settings; SetProgramFolders must run before a folder is
 * read, since all of them start empty.
 */
#include "shell/Globals.h"

QString g_ExeDir;
QString g_LogDir;
QString g_ChatLogDir;
QString g_IncludeDir;
QString g_FormatDir;
QString g_TmpDir;
QString g_WwwFmtDir;

std::atomic<int> g_SaveLog{0};
QString g_PromptText;
QString g_ImagePath;

QString g_HtmlRangeStart, g_HtmlRangeEnd, g_HtmlRowStart, g_HtmlRowEnd, g_HtmlColStart, g_HtmlColEnd;
int g_BrowserTop = 0, g_BrowserLeft = 0, g_BrowserHeight = 0, g_BrowserWidth = 0;

void SetProgramFolders(const QString& exeDir) {
    g_ExeDir = exeDir;
    // The other folders are built by plain appending, so the slash is needed: "C:/app" becomes
    // "C:/app/" and the log folder "C:/app/log/".
    if (!g_ExeDir.endsWith(QLatin1Char('/')))
        g_ExeDir += QLatin1Char('/');
    g_LogDir = g_ExeDir + QStringLiteral("log/");
    g_ChatLogDir = g_ExeDir + QStringLiteral("log_chatgpt/");
    g_IncludeDir = g_ExeDir + QStringLiteral("include/");
    g_FormatDir = g_ExeDir + QStringLiteral("format/");
    g_TmpDir = g_ExeDir + QStringLiteral("tmp/");
    g_WwwFmtDir = g_ExeDir + QStringLiteral("www/fmt/");
}
