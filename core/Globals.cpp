#include "core/Globals.h"

#include "core/ProgramFolders.h"

QString g_ExeDir;
QString g_LogDir;
QString g_ChatLogDir;
QString g_IncludeDir;
QString g_FormatDir;
QString g_TmpDir;
QString g_WwwFmtDir;

std::atomic<int> g_SaveLog{0};

void SetProgramFolders(const QString& exeDir) {
    const ProgramFolders folders = ProgramFoldersOf(exeDir);
    g_ExeDir = folders.exe;
    g_LogDir = folders.log;
    g_ChatLogDir = folders.chatLog;
    g_IncludeDir = folders.include;
    g_FormatDir = folders.format;
    g_TmpDir = folders.tmp;
    g_WwwFmtDir = folders.wwwFmt;
}
