#include "browser/NetworkGrid.h"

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

// The title row is the grid's first row, drawn in bold like a fixed row.
void writeTitles(RequestGridView* grid) {
    for (int c = 0; c < int(kColumns.size()); ++c)
        grid->SetTitle(c, QString::fromLatin1(kColumns[c].title), kColumns[c].width);
}

} // namespace

// The grid pointer and the watches stay, so a rebuild for the same grid does not connect the
// signals again.
void NetworkGrid::dropIndex() {
    index_.valid = false;
    index_.rows.clear();
}

// True while the index describes the grid as it is.
bool NetworkGrid::indexCurrent(const RequestGridView* grid) const {
    return index_.valid && index_.grid == grid && index_.rowCount == grid->RowCount() &&
           index_.changes == grid->Changes();
}

void NetworkGrid::ownWriteSeen(const RequestGridView* grid) {
    index_.rowCount = grid->RowCount();
    index_.changes = grid->Changes();
}

void NetworkGrid::rebuildIndex(const RequestGridView* grid) {
    index_.rows.clear();
    index_.grid = grid;
    index_.rowCount = grid->RowCount();
    index_.changes = grid->Changes();
    for (int r = 1; r < index_.rowCount; ++r) {
        const QString id = grid->CellText(r, kRequestIdColumn);
        if (!id.isEmpty() && !index_.rows.contains(id))
            index_.rows.insert(id, r);
    }
    index_.valid = true;
}

void NetworkGrid::SetupNetworkGrid(RequestGridView* grid) {
    if (!grid)
        return;
    dropIndex();
    grid->HoldPaints(true);
    try {
        grid->ClearRows(0);
        grid->Shape(int(kColumns.size()), 2);
        writeTitles(grid);
        grid->ClearRows(1);
    } catch (...) {
        grid->HoldPaints(false);
        throw;
    }
    grid->HoldPaints(false);
}

void NetworkGrid::ResetNetworkGrid(RequestGridView* grid) {
    // A window without a grid has nothing to reset.
    if (!grid)
        return;
    dropIndex();
    grid->ClearRows(1);
    grid->Shape(int(kColumns.size()), 2);
    writeTitles(grid);
    grid->ClearRows(1);
}

int NetworkGrid::FindNetworkGridRow(RequestGridView* grid, const QString& requestId) {
    const int rows = grid->RowCount();
    if (requestId.isEmpty()) {
        // Only a row not yet written (the set-up's empty row) has an empty id: no index.
        for (int r = 1; r < rows; ++r)
            if (grid->CellText(r, kRequestIdColumn).isEmpty())
                return r;
        return -1;
    }
    if (!indexCurrent(grid))
        rebuildIndex(grid);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto it = index_.rows.constFind(requestId);
        if (it == index_.rows.constEnd())
            return -1;
        const int row = it.value();
        if (row < rows && grid->CellText(row, kRequestIdColumn) == requestId)
            return row;
        // The cell was changed by someone else: read the grid again.
        rebuildIndex(grid);
    }
    return -1;
}

int NetworkGrid::AppendNetworkGridRow(RequestGridView* grid) {
    const int row = grid->RowCount();
    const bool current = indexCurrent(grid);
    grid->AppendRow();
    if (current)
        ownWriteSeen(grid);
    return row;
}

void NetworkGrid::SetNetworkGridCell(RequestGridView* grid, int row, int column, const QString& text) {
    // The grid ignores cells outside its rows and columns; so does the index.
    if (row < 0 || row >= grid->RowCount() || column < 0 || column >= grid->ColumnCount())
        return;
    const bool current = indexCurrent(grid);
    if (column == kRequestIdColumn && row >= 1 && current) {
        RowIndex& index = index_;
        const QString old = grid->CellText(row, column);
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
    grid->SetCell(row, column, text);
    if (current && index_.valid)
        ownWriteSeen(grid);
}
