#pragma once
// The file of a document list reply and the file-name piece made from a search text.
#include <QString>

// The text with each of \ / : * ? " < > | and every blank replaced by "_"; nothing else changes.
QString SanitizeFileName(const QString& text);

// Writes the reply (UTF-8 after a byte-order mark) as output/edinet_<date>_<hhnnss_zzz>[_<search
// text sanitised>].json and returns its path. Throws plat::Exception when it cannot be written.
QString SaveDocumentListReply(const QString& replyText, const QString& dateText, const QString& searchText);
