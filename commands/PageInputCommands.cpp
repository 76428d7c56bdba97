// Page input commands: text, mouse and key input to the page.
#include "commands/CommandGroups.h"
#include "platform/text/Exception.h"

namespace {

[[noreturn]] void NotAvailable(const char* key) {
    throw plat::Exception(QString::fromLatin1(key) + QStringLiteral(" is not available yet"));
}

} // namespace

void CDP_InsertTextCommand(CommandCall&, const QString&) {
    NotAvailable("CDP_InsertText");
}

void CDP_MouseClickCommand(CommandCall&, const QString&) {
    NotAvailable("CDP_MouseClick");
}

void CDP_KeyEventCommand(CommandCall&, const QString&) {
    NotAvailable("CDP_KeyEvent");
}
