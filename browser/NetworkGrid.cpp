#include "browser/NetworkGrid.h"

#include "shell/MainWindow.h"

#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <array>
#include <vector>

namespace {

struct GridColumn {
    const char* title;
    int width;
};

constexpr std::array<GridColumn, kNetworkGridColumns> kColumns{{{"No", 60},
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

// Request id -> first row holding it, for one grid. Empty ids are not indexed. Changes
// that reach the grid by other ways than the functions below drop the index.
struct RowIndex {
    QPointer<QTableWidget> grid;
    std::vector<QMetaObject::Connection> watches;
    int rowCount = -1;
    bool valid = false;
    int ownWrites = 0;
    QHash<QString, int> rows;
};

RowIndex& rowIndex() {
    static RowIndex index;
    return index;
}

void dropIndex() {
    RowIndex& index = rowIndex();
    index.valid = false;
    index.rows.clear();
}

// Marks the grid changes made while it lives as the index's own.
struct OwnWrite {
    OwnWrite() { ++rowIndex().ownWrites; }
    ~OwnWrite() { --rowIndex().ownWrites; }
    OwnWrite(const OwnWrite&) = delete;
    OwnWrite& operator=(const OwnWrite&) = delete;
};

void dropUnlessOwn() {
    if (rowIndex().ownWrites == 0)
        dropIndex();
}

void watch(QTableWidget* grid) {
    RowIndex& index = rowIndex();
    for (const QMetaObject::Connection& c : index.watches)
        QObject::disconnect(c);
    index.watches.clear();
    QAbstractItemModel* model = grid->model();
    using M = QAbstractItemModel;
    index.watches.push_back(QObject::connect(
        model, &M::dataChanged, model, [](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            if (topLeft.column() <= kRequestIdColumn && bottomRight.column() >= kRequestIdColumn)
                dropUnlessOwn();
        }));
    index.watches.push_back(QObject::connect(model, &M::rowsInserted, model, dropUnlessOwn));
    index.watches.push_back(QObject::connect(model, &M::rowsRemoved, model, dropUnlessOwn));
    index.watches.push_back(QObject::connect(model, &M::rowsMoved, model, dropUnlessOwn));
    index.watches.push_back(QObject::connect(model, &M::columnsInserted, model, dropUnlessOwn));
    index.watches.push_back(QObject::connect(model, &M::columnsRemoved, model, dropUnlessOwn));
    index.watches.push_back(QObject::connect(model, &M::columnsMoved, model, dropUnlessOwn));
    index.watches.push_back(QObject::connect(model, &M::layoutChanged, model, dropUnlessOwn));
    index.watches.push_back(QObject::connect(model, &M::modelReset, model, dropUnlessOwn));
}

QString cellText(const QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? item->text() : QString();
}

// True while the index describes the grid as it is.
bool indexCurrent(const QTableWidget* grid) {
    const RowIndex& index = rowIndex();
    return index.valid && index.grid == grid && index.rowCount == grid->rowCount();
}

void rebuildIndex(QTableWidget* grid) {
    RowIndex& index = rowIndex();
    if (index.grid != grid)
        watch(grid);
    index.rows.clear();
    index.grid = grid;
    index.rowCount = grid->rowCount();
    for (int r = 1; r < index.rowCount; ++r) {
        const QString id = cellText(grid, r, kRequestIdColumn);
        if (!id.isEmpty() && !index.rows.contains(id))
            index.rows.insert(id, r);
    }
    index.valid = true;
}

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

// A cell without an item already reads as empty, so only existing items are touched.
void clearRows(QTableWidget* grid, int fromRow) {
    for (int r = fromRow; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (QTableWidgetItem* item = grid->item(r, c))
                item->setText(QString());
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
    dropIndex();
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
    // A window without a grid has nothing to reset.
    QTableWidget* grid = form ? form->StringDBGrid1 : nullptr;
    if (!grid)
        return;
    dropIndex();
    clearRows(grid, 1);
    shapeGrid(grid);
    for (int c = 0; c < int(kColumns.size()); ++c)
        writeTitle(grid, c);
    clearRows(grid, 1);
}

int FindNetworkGridRow(QTableWidget* grid, const QString& requestId) {
    const int rows = grid->rowCount();
    if (requestId.isEmpty()) {
        // Only a row not yet written (the set-up's empty row) has an empty id: no index.
        for (int r = 1; r < rows; ++r)
            if (cellText(grid, r, kRequestIdColumn).isEmpty())
                return r;
        return -1;
    }
    if (!indexCurrent(grid))
        rebuildIndex(grid);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto it = rowIndex().rows.constFind(requestId);
        if (it == rowIndex().rows.constEnd())
            return -1;
        const int row = it.value();
        if (row < rows && cellText(grid, row, kRequestIdColumn) == requestId)
            return row;
        // The cell was changed by someone else: read the grid again.
        rebuildIndex(grid);
    }
    return -1;
}

int AppendNetworkGridRow(QTableWidget* grid) {
    const int row = grid->rowCount();
    const bool current = indexCurrent(grid);
    {
        const OwnWrite own;
        grid->setRowCount(row + 1);
    }
    if (current)
        rowIndex().rowCount = row + 1;
    return row;
}

void SetNetworkGridCell(QTableWidget* grid, int row, int column, const QString& text) {
    // The grid ignores cells outside its rows and columns; so does the index.
    if (row < 0 || row >= grid->rowCount() || column < 0 || column >= grid->columnCount())
        return;
    const OwnWrite own;
    if (column == kRequestIdColumn && row >= 1 && indexCurrent(grid)) {
        RowIndex& index = rowIndex();
        const QString old = cellText(grid, row, column);
        if (old != text) {
            const auto oldIt = index.rows.constFind(old);
            if (!old.isEmpty() && oldIt != index.rows.constEnd() && oldIt.value() == row) {
                // Another row may hold the old id too; the next lookup reads the grid again.
                dropIndex();
            } else if (!text.isEmpty()) {
                const auto it = index.rows.find(text);
                if (it == index.rows.end())
                    index.rows.insert(text, row);
                else if (it.value() > row)
                    it.value() = row;
            }
        }
    }
    setCell(grid, row, column, text);
}
