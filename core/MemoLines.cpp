/*
 * Shortens long log lines for display: the first kMemoLineChars characters stay, followed by a
 * note with the full length. Both forms give the same text for the same line.
 */
#include "core/MemoLines.h"

namespace {

QString lengthNote(qsizetype size) {
    return QStringLiteral("... (%1 characters)").arg(size);
}

} // namespace

QString MemoLine(const QString& line) {
    if (line.size() <= kMemoLineChars)
        return line;
    return line.left(kMemoLineChars) + lengthNote(line.size());
}

QString MemoLine(std::initializer_list<QStringView> pieces) {
    qsizetype size = 0;
    for (QStringView piece : pieces)
        size += piece.size();
    QString line;
    // Room for the kept characters at most, so a huge line is never joined whole.
    line.reserve(std::min(size, kMemoLineChars));
    for (QStringView piece : pieces) {
        const qsizetype room = kMemoLineChars - line.size();
        if (room <= 0)
            break;
        line += piece.left(room);
    }
    // Tests the full size, not the kept one, so a line exactly at the limit gets no note.
    if (size > kMemoLineChars)
        line += lengthNote(size);
    return line;
}
