#pragma once
// A chat reply kept in the chat log folder.
#include <QString>

// Writes the text and a CR LF to folder + prefix "_" yyyymmddhhnnsszzz ".txt" in the system
// code page; throws plat::Exception when the file cannot be written.
void SaveChatLogFile(const QString& folder, const QString& prefix, const QString& text);
