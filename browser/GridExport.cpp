#include "browser/GridExport.h"

#include "platform/files/Files.h"
#include "platform/text/Exception.h"
#include "platform/text/Replacing.h"
#include "platform/text/Text.h"

#include <QTableWidget>
#include <vector>

namespace {

QString cellText(const QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* item = grid->item(row, col);
    if (!item)
        return {};
    QString text = item->text();
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return plat::LineBreaksAsBlanks(text);
}

} // namespace

void SaveGridAsTsv(QTableWidget* grid, const QString& path) {
    if (!grid || plat::TrimControl(path).isEmpty())
        return;
    std::vector<int> columns;
    for (int c = 0; c < grid->columnCount(); ++c)
        if (!grid->isColumnHidden(c) && grid->columnWidth(c) > 0)
            columns.push_back(c);

    QString text;
    for (int r = 0; r < grid->rowCount(); ++r) {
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
