#pragma once
// The pictures the page request may carry, told by their bytes and offered first by the dialog.
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The media type of the picture whose first bytes these are ("image/png", "image/jpeg",
// "image/webp" or "image/gif"), or empty text for anything else.
QString PictureTypeOfBytes(QByteArrayView head);
// True when the file's first bytes are a PNG, JPEG, WebP or GIF picture's; false when they are
// not or the file cannot be read.
bool IsPictureFile(const QString& path);
// The picture dialog's filters: the picture types first, then every file.
QStringList PictureDialogFilters();
