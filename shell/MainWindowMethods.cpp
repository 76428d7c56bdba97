// Log and helper methods of the main window.
#include "core/ChatLogFile.h"
#include "core/Log.h"
#include "core/TextFiles.h"
#include "shell/MainWindow.h"

void TForm1::FormLog(const QString& text) {
    WriteLog(text);
}

void TForm1::WriteLogLine(const QString& text) {
    WriteLog(text);
}

void TForm1::SaveChatGPTLog(const QString& prefix, const QString& text) {
    SaveChatLogFile(folders_.chatLog, prefix, text);
}

QString TForm1::ReadTextFile(const QString& path) {
    return ::ReadTextFile(path);
}

QString TForm1::GetDelimitedField(const QString& text, const QString& delimiter, int n) {
    return ::GetDelimitedField(text, delimiter, n);
}
