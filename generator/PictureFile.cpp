/*
 * Recognises a picture by its leading signature bytes, whatever its file name says.
 */
#include "generator/PictureFile.h"

#include <QFile>

QString PictureTypeOfBytes(QByteArrayView head) {
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("image/png");
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    // Other RIFF files, such as WAV, share the first four bytes, so bytes 8 to 11 decide. The size
    // test must come first because sliced needs those bytes to exist.
    if (head.size() >= 12 && head.startsWith("RIFF") && head.sliced(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return {};
}

bool IsPictureFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Twelve bytes cover the longest test, WebP's.
    return !PictureTypeOfBytes(file.read(12)).isEmpty();
}

QStringList PictureDialogFilters() {
    return {QStringLiteral("画像 (*.png *.jpg *.jpeg *.webp *.gif)"), QStringLiteral("すべてのファイル (*)")};
}
