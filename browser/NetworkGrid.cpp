/*
 * Lays out the request table in a QTableWidget and finds a request's row through a hash from
 * request id to row. The hash is built lazily: a lookup rebuilds it when it is missing or stale,
 * then checks the cell it points to before trusting the answer. Appends and cell writes run under
 * an OwnWrite, which keeps the model's change signals from dropping the hash, and adjust it
 * themselves. Changes from elsewhere arrive through the same signals and drop it, as set-up and
 * reset do.
 */
#include "browser/NetworkGrid.h"

#include <QFont>
#include <QHeaderView>
#include <array>

namespace {

struct GridColumn {
    const char* title;
    int width;
};

// The position in this array is the grid's column number. It must agree with kRequestIdColumn and
// with the order of the cells in NetworkMonitor::UpdateNetworkGridRow. A width of 0 hides the
// column.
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

QString cellText(const QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? item->text() : QString();
}

// An existing item is reused, so its font and flags survive a new text. New items get flags
// without ItemIsEditable.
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
    // Goes first because it creates the item whose font is read next; the column must already
    // exist, so shapeGrid runs before this.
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
    // One title row and one empty row; further rows are cut off. UpdateNetworkGridRow recognises
    // an unused grid by this count of 2.
    grid->setRowCount(2);
}

} // namespace

// The connections belong to the model, which can outlive this object, while their lambdas hold
// this object's pointer.
NetworkGrid::~NetworkGrid() {
    for (const QMetaObject::Connection& c : index_.watches)
        QObject::disconnect(c);
}

// The grid pointer and the watches stay, so a rebuild for the same grid does not connect the
// signals again.
void NetworkGrid::dropIndex() {
    index_.valid = false;
    index_.rows.clear();
}

// The signals arrive while the change is being made, so a count above zero means the change comes
// from this class, which updates the index itself.
void NetworkGrid::dropUnlessOwn() {
    if (index_.ownWrites == 0)
        dropIndex();
}

void NetworkGrid::watch(QTableWidget* grid) {
    for (const QMetaObject::Connection& c : index_.watches)
        QObject::disconnect(c);
    index_.watches.clear();
    QAbstractItemModel* model = grid->model();
    using M = QAbstractItemModel;
    const auto drop = [this] { dropUnlessOwn(); };
    index_.watches.push_back(QObject::connect(
        model, &M::dataChanged, model, [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            // Only a changed range that covers the id column matters: columns 0 to 9 leave the
            // index alone, 9 to 10 drop it.
            if (topLeft.column() <= kRequestIdColumn && bottomRight.column() >= kRequestIdColumn)
                dropUnlessOwn();
        }));
    index_.watches.push_back(QObject::connect(model, &M::rowsInserted, model, drop));
    index_.watches.push_back(QObject::connect(model, &M::rowsRemoved, model, drop));
    index_.watches.push_back(QObject::connect(model, &M::rowsMoved, model, drop));
    index_.watches.push_back(QObject::connect(model, &M::columnsInserted, model, drop));
    index_.watches.push_back(QObject::connect(model, &M::columnsRemoved, model, drop));
    index_.watches.push_back(QObject::connect(model, &M::columnsMoved, model, drop));
    index_.watches.push_back(QObject::connect(model, &M::layoutChanged, model, drop));
    index_.watches.push_back(QObject::connect(model, &M::modelReset, model, drop));
}

// True while the index describes the grid as it is.
bool NetworkGrid::indexCurrent(const QTableWidget* grid) const {
    // The grid pointer is a QPointer and turns null when its grid is destroyed, so a new grid at
    // the same address is not mistaken for the old one.
    return index_.valid && index_.grid == grid && index_.rowCount == grid->rowCount();
}

void NetworkGrid::rebuildIndex(QTableWidget* grid) {
    // Compared before index_.grid is overwritten below; afterwards the two would always be equal
    // and a new grid would go unwatched.
    if (index_.grid != grid)
        watch(grid);
    index_.rows.clear();
    index_.grid = grid;
    index_.rowCount = grid->rowCount();
    for (int r = 1; r < index_.rowCount; ++r) {
        const QString id = cellText(grid, r, kRequestIdColumn);
        // The topmost row wins: ids a, b, a in rows 1 to 3 give a -> 1 and b -> 2.
        if (!id.isEmpty() && !index_.rows.contains(id))
            index_.rows.insert(id, r);
    }
    index_.valid = true;
}

void NetworkGrid::SetupNetworkGrid(QTableWidget* grid) {
    if (!grid)
        return;
    dropIndex();
    // Holds back repainting while the cells are rewritten. The catch block must turn it on again
    // before rethrowing, or the grid would stay frozen on screen.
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

void NetworkGrid::ResetNetworkGrid(QTableWidget* grid) {
    // A window without a grid has nothing to reset.
    if (!grid)
        return;
    dropIndex();
    clearRows(grid, 1);
    shapeGrid(grid);
    for (int c = 0; c < int(kColumns.size()); ++c)
        writeTitle(grid, c);
    clearRows(grid, 1);
}

int NetworkGrid::FindNetworkGridRow(QTableWidget* grid, const QString& requestId) {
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
    // The first pass may meet a stale entry, which the cell check reveals; the second uses the
    // rebuilt index. An id missing from the index ends the search at once, without a scan.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto it = index_.rows.constFind(requestId);
        if (it == index_.rows.constEnd())
            return -1;
        const int row = it.value();
        if (row < rows && cellText(grid, row, kRequestIdColumn) == requestId)
            return row;
        // The cell was changed by someone else: read the grid again.
        rebuildIndex(grid);
    }
    return -1;
}

int NetworkGrid::AppendNetworkGridRow(QTableWidget* grid) {
    const int row = grid->rowCount();
    // Asked before the row is added, since indexCurrent compares row counts and would fail
    // afterwards.
    const bool current = indexCurrent(grid);
    {
        const OwnWrite own(index_);
        grid->setRowCount(row + 1);
    }
    // The new row has no id, so only the count has to follow: with 5 rows, row 5 is returned and
    // the count becomes 6.
    if (current)
        index_.rowCount = row + 1;
    return row;
}

void NetworkGrid::SetNetworkGridCell(QTableWidget* grid, int row, int column, const QString& text) {
    // The grid ignores cells outside its rows and columns; so does the index.
    if (row < 0 || row >= grid->rowCount() || column < 0 || column >= grid->columnCount())
        return;
    const OwnWrite own(index_);
    // The index is adjusted before the cell is written, because the old id can only be read until
    // then.
    if (column == kRequestIdColumn && row >= 1 && indexCurrent(grid)) {
        RowIndex& index = index_;
        const QString old = cellText(grid, row, column);
        if (old != text) {
            const auto oldIt = index.rows.constFind(old);
            if (!old.isEmpty() && oldIt != index.rows.constEnd() && oldIt.value() == row) {
                // Another row may hold the old id too; the next lookup reads the grid again.
                dropIndex();
            } else if (!text.isEmpty()) {
                // Keeps the lowest row for a repeated id: if the index says 5, writing the id into
                // row 3 moves it to 3, while writing it into row 7 changes nothing.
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
