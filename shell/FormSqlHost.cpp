#include "shell/FormSqlHost.h"

#include "platform/events/WindowMessages.h"
#include "platform/ui/QueuedMemo.h"
#include "shell/MainWindow.h"

void FormSqlHost::WriteLogLine(const QString& text) {
    form_.WriteLogLine(text);
}

void FormSqlHost::SetMemo1Text(const QString& text) {
    form_.Memo1Lines->SetText(text);
}

void FormSqlHost::ProcessMessages() {
    plat::ProcessMessages();
}

bool FormSqlHost::Released() const {
    return form_.IsClosed();
}

void FormSqlHost::SaveChatGPTLog(const QString& prefix, const QString& text) {
    form_.SaveChatGPTLog(prefix, text);
}
