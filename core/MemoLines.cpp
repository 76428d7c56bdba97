#include "core/MemoLines.h"

QString MemoLine(const QString& line) {
    if (line.size() <= kMemoLineChars)
        return line;
    return line.left(kMemoLineChars) + QStringLiteral("... (%1 characters)").arg(line.size());
}
