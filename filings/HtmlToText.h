#pragma once
// Plain text from one HTML document: scripts, styles and tags removed, line breaks for bare
// br/hr tags and closing block tags, six character references decoded, white space reduced so
// that no blank line remains.
#include <QString>

// Throws plat::Exception when the regular-expression engine fails (text that is not valid
// UTF-16, for one).
QString HtmlToText(const QString& html);
