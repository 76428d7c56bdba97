#pragma once
// The program's folders, each ending with "/", made once from the program folder and handed
// to every owner that reads or writes under them.
#include <QString>

struct ProgramFolders {
    QString exe;     // the program folder
    QString log;     // exe + "log/"
    QString chatLog; // exe + "log_chatgpt/"
    QString include; // exe + "include/"
    QString format;  // exe + "format/"
    QString tmp;     // exe + "tmp/"
    QString wwwFmt;  // exe + "www/fmt/"
};

// The folders under the program folder (a missing trailing "/" is added).
ProgramFolders ProgramFoldersOf(const QString& exeDir);
