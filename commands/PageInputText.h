#pragma once
// The texts of the page input commands: the prepared insert text and the parameters of the
// DevTools input messages. Pure helpers.
#include <QString>
#include <functional>

// The insert text of a command value ("<br>" already CR LF): "***" becomes "#", token tags are
// expanded (expand appends CR LF), the result goes once through the system code page, every
// line break is removed and blanks and control characters are trimmed at both ends; then the
// line-break codes ("<br>" of the value or of a token, "[br]") become line feeds. So the page
// gets line breaks from the codes alone and never one at the end.
QString InsertTextOfValue(const QString& value, const std::function<QString(const QString&)>& expand);

// The params of Input.insertText, Input.dispatchMouseEvent (left button, one click) and
// Input.dispatchKeyEvent ("modifiers" only when the mask is not 0).
QString InsertTextParams(const QString& text);
QString MouseEventParams(const QString& type, int x, int y);
QString KeyEventParams(const QString& type, const QString& key, const QString& code, int virtualKeyCode,
                       int modifiers);
