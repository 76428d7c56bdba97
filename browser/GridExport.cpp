#include "browser/GridExport.h"

#include "browser/RequestGridView.h"
#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "platform/text/Replacing.h"
#include "platform/text/Text.h"

#include <vector>

namespace {

QString cellText(const RequestGridView* grid, int row, int col) {
    QString text = grid->CellText(row, col);
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return plat::LineBreaksAsBlanks(text);
}

} // namespace

void SaveGridAsTsv(const RequestGridView* grid, const QString& path) {
    if (!grid || plat::TrimControl(path).isEmpty())
        return;
    std::vector<int> columns;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->ColumnShown(c))
            columns.push_back(c);

    QString text;
    for (int r = 0; r < grid->RowCount(); ++r) {
        QString line;
        // A TAB before every cell but the first, empty leading cells included: each cell stays
        // in its column.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                line += QLatin1Char('\t');
            line += cellText(grid, r, columns[i]);
        }
        if (plat::TrimControl(line).isEmpty())
            continue;
        text += line;
        text += QLatin1String("\r\n");
    }

    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QString error;
    if (!plat::WriteFileAtomic(path, bytes, &error))
        throw plat::Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(path, error));
}
