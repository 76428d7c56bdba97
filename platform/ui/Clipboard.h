#pragma once
// The system clipboard.
#include <QString>

namespace plat {

// Replaces everything the clipboard holds with the text (Unicode text). The program keeps
// offering it to other programs until something else is put on the clipboard. Throws
// plat::Exception when there is no clipboard or it does not take the text.
void SetClipboardText(const QString& text);

} // namespace plat
