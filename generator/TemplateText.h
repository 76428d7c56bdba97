#pragma once
// The page templates and the menu page: read and written in their own encoding with CR LF line
// ends, their tags replaced, and the menu's entries added below its marker line.
#include "platform/text/Text.h"

#include <QList>
#include <QPair>
#include <QString>

struct TemplateText {
    QString text; // lines joined with CR LF after every line
    plat::TextEncoding encoding = plat::TextEncoding::System;
};

// Decoded by its byte-order mark (UTF-8, UTF-16 LE or BE), else in the system code page. Throws
// plat::FileOpenError when the file cannot be read.
TemplateText ReadTemplateFile(const QString& path);
// Creates or replaces the file: CR LF after every line, in the encoding given, after its
// byte-order mark (the system code page has none). Throws plat::Exception when it cannot be written.
void WriteTemplateFile(const QString& path, const TemplateText& text);

// Each tag, in order, replaced at every occurrence (exact case) by its text.
using TagList = QList<QPair<QString, QString>>;
QString ReplaceTags(QString text, const TagList& tags);

// The text for an HTML page: & < > " ' as character references.
QString HtmlEscape(const QString& text);

// The menu page's marker: four TABs and an HTML comment.
inline const QString kMenuMarker = QStringLiteral("\t\t\t\t<!-- MENU_ADD -->");
// The menu lines of a run for kind "card" (the card and the list page) or "list" (the list
// page); the title goes in as it is given.
QString MenuEntryText(const QString& pageKind, const QString& tableName, const QString& title);
// Every marker replaced by the marker, a line feed and the entry text.
QString AddMenuEntries(const QString& menuText, const QString& entryText);
