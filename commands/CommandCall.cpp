#include "commands/CommandCall.h"

#include "browser/DevToolsConnection.h"
#include "core/Log.h"
#include "platform/events/WindowMessages.h"

void WriteCommandLog(const NativeCommandOwners& owners, const QString& line) {
    if (owners.writeLogLine)
        owners.writeLogLine(line);
    else
        WriteLog(line);
}

void CommandCall::log(const QString& line) const {
    WriteCommandLog(owners, line);
}

bool CommandCall::abandoned() const {
    return owners.connection && owners.connection->WaitsAbandoned();
}

void CommandCall::pumpMessages() const {
    if (!owners.connection) {
        plat::ProcessMessages();
        return;
    }
    if (abandoned())
        return;
    const NestedWait wait(*owners.connection);
    plat::ProcessMessages();
}
