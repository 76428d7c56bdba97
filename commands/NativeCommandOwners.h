#pragma once
// What the native command interpreter is handed by the window that composes it.
#include "platform/desktop/Desktop.h"

#include <QString>
#include <QStringList>
#include <functional>

class QPlainTextEdit;
class QWidget;

// Folders of the program, each ending with "/".
struct CommandFolders {
    QString program; // the program folder
    QString include; // program + "include/"
    QString format;  // program + "format/"
};

struct NativeCommandOwners {
    QPlainTextEdit* memo = nullptr;            // the hidden memo: the echo and "err"
    QStringList* tokens = nullptr;             // the token list (name=value lines)
    plat::desktop::Desktop* desktop = nullptr; // synthesised keys, the foreground
    QWidget* mainWindow = nullptr;             // the window brought to the front
    // Runs a script file of the include folder in the page; catches its own failures.
    std::function<void(const QString& name)> includeScript;
    // The SQL script engine: runs a script, 0 or 1 after a failure it logged itself.
    std::function<int(const QString& script)> executeSql;
    CommandFolders folders;
    // Where the log lines go; the program's log when empty.
    std::function<void(const QString& line)> writeLogLine;
};
