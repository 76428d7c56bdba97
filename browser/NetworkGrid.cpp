#include "browser/NetworkGrid.h"

#include "shell/MainWindow.h"

#include <QFont>
#include <QHeaderView>
#include <QTableWidget>
#include <array>

namespace {

struct GridColumn {
    const char* title;
    int width;
};

constexpr std::array<GridColumn, 11> kColumns{{{"No", 60},
                                               {"State", 60},
                                               {"Method", 60},
                                               {"Status", 60},
                                               {"Type", 80},
                                               {"Domain", 100},
                                               {"URL", 280},
                                               {"MIME", 100},
                                               {"IP", 100},
                                               {"Size", 60},
                                               {"RequestId", 0}}};

void setCell(QTableWidget* grid, int row, int col, const QString& text) {
    QTableWidgetItem* item = grid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        grid->setItem(row, col, item);
    } else {
        item->setText(text);
    }
}

void clearRows(QTableWidget* grid, int fromRow) {
    for (int r = fromRow; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            setCell(grid, r, c, QString());
}

// The title row is the grid's first row, drawn in bold like a fixed row.
void writeTitle(QTableWidget* grid, int col) {
    setCell(grid, 0, col, QString::fromLatin1(kColumns[col].title));
    QFont f = grid->item(0, col)->font();
    f.setBold(true);
    grid->item(0, col)->setFont(f);
    grid->setColumnWidth(col, kColumns[col].width);
    grid->setColumnHidden(col, kColumns[col].width == 0);
}

void shapeGrid(QTableWidget* grid) {
    grid->horizontalHeader()->setVisible(false);
    grid->verticalHeader()->setVisible(false);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setColumnCount(int(kColumns.size()));
    grid->setRowCount(2);
}

} // namespace

void SetupNetworkGrid(TForm1* form) {
    QTableWidget* grid = form ? form->StringDBGrid1 : nullptr;
    if (!grid)
        return;
    grid->setUpdatesEnabled(false);
    try {
        clearRows(grid, 0);
        shapeGrid(grid);
        for (int c = 0; c < int(kColumns.size()); ++c)
            writeTitle(grid, c);
        clearRows(grid, 1);
    } catch (...) {
        grid->setUpdatesEnabled(true);
        grid->viewport()->update();
        throw;
    }
    grid->setUpdatesEnabled(true);
    grid->viewport()->update();
}

void ResetNetworkGrid(TForm1* form) {
    QTableWidget* grid = form->StringDBGrid1;
    clearRows(grid, 1);
    shapeGrid(grid);
    for (int c = 0; c < int(kColumns.size()); ++c)
        writeTitle(grid, c);
    clearRows(grid, 1);
}
