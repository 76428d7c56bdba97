/*
 * Builds the set of program folders by joining text: the program folder gets its trailing "/"
 * first, so "/opt/app" gives "/opt/app/log/". Nothing is created or checked on disk.
 */
#include "core/ProgramFolders.h"

ProgramFolders ProgramFoldersOf(const QString& exeDir) {
    ProgramFolders folders;
    folders.exe = exeDir;
    if (!folders.exe.endsWith(QLatin1Char('/')))
        folders.exe += QLatin1Char('/');
    folders.log = folders.exe + QStringLiteral("log/");
    folders.chatLog = folders.exe + QStringLiteral("log_chatgpt/");
    folders.include = folders.exe + QStringLiteral("include/");
    folders.format = folders.exe + QStringLiteral("format/");
    folders.tmp = folders.exe + QStringLiteral("tmp/");
    folders.wwwFmt = folders.exe + QStringLiteral("www/fmt/");
    return folders;
}
