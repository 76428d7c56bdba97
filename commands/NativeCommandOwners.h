#pragma once
// What the native command interpreter is handed by the composition that builds it.
#include "core/ProgramFolders.h"
#include "platform/desktop/Desktop.h"

#include <QString>
#include <functional>

class DevToolsConnection;
class PageSession;
class QWidget;
class TokenList;
namespace plat {
class QueuedMemo;
}

struct NativeCommandOwners {
    PageSession* page = nullptr;              // the attached page: input, include scripts
    DevToolsConnection* connection = nullptr; // the ids and the wait of the page input
    TokenList* tokens = nullptr;
    plat::QueuedMemo* memo = nullptr;          // the hidden memo: the echo and "err"
    plat::desktop::Desktop* desktop = nullptr; // synthesised keys, the foreground
    QWidget* mainWindow = nullptr;             // the window brought to the front
    // The SQL script engine: runs a script, 0 or 1 after a failure it logged itself.
    std::function<int(const QString& script)> executeSql;
    ProgramFolders folders; // the program folder, include/ and format/ are read
    // Where the log lines go; the program's log when empty.
    std::function<void(const QString& line)> writeLogLine;
};
