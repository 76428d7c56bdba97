#include "core/Globals.h"

QString g_ExeDir;
QString g_LogDir;
QString g_ChatLogDir;
QString g_IncludeDir;
QString g_FormatDir;
QString g_TmpDir;
QString g_WwwFmtDir;

std::atomic<int> g_SaveLog{0};

void SetProgramFolders(const QString& exeDir) {
    g_ExeDir = exeDir;
    if (!g_ExeDir.endsWith(QLatin1Char('/')))
        g_ExeDir += QLatin1Char('/');
    g_LogDir = g_ExeDir + QStringLiteral("log/");
    g_ChatLogDir = g_ExeDir + QStringLiteral("log_chatgpt/");
    g_IncludeDir = g_ExeDir + QStringLiteral("include/");
    g_FormatDir = g_ExeDir + QStringLiteral("format/");
    g_TmpDir = g_ExeDir + QStringLiteral("tmp/");
    g_WwwFmtDir = g_ExeDir + QStringLiteral("www/fmt/");
}
