// Log and housekeeping commands: they leave a trace in the log and do little else.
#include "commands/CommandGroups.h"
#include "core/FolderFiles.h"
#include "core/TextFiles.h"
#include "platform/text/IntegerText.h"

namespace {

// Fields 0 and 1 must be whole numbers; nothing uses them.
void ConvertTwoFields(const QString& value) {
    plat::StrToInt(GetDelimitedField(value, QStringLiteral("|"), 0));
    plat::StrToInt(GetDelimitedField(value, QStringLiteral("|"), 1));
}

} // namespace

void LoadFromFile1(CommandCall& call, const QString& value) {
    // Read whole and discarded: only a failure to read it is visible.
    ReadFileInFolder(call.owners.folders.format, value);
}

void SaveLog1(CommandCall& call, const QString& value) {
    call.log(value);
}

void execScript007(CommandCall& call, const QString&) {
    call.pumpMessages();
}

void execScript008(CommandCall&, const QString& value) {
    ConvertTwoFields(value);
}

void execScript005(CommandCall&, const QString& value) {
    ConvertTwoFields(value);
}

void Browser2Close(CommandCall&, const QString&) {}
