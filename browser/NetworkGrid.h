#pragma once
// The network-request grid of the main window: row 0 holds the titles, each further row
// one request, and the hidden last column the request id that finds a request's row.
#include "browser/RequestGridView.h"

#include <QHash>
#include <QString>

inline constexpr int kNetworkGridColumns = 11;
inline constexpr int kRequestIdColumn = 10;

// Rows of the grid by request id. An index from id to row is kept in step with every
// write made through these methods, so finding a row does not scan the grid; the set-up
// and reset drop it, and it is rebuilt when the grid changed behind its back.
class NetworkGrid {
  public:
    // Both leave the titles and one empty row; Setup also repaints once at the end. A
    // null grid is left alone.
    void SetupNetworkGrid(RequestGridView* grid);
    void ResetNetworkGrid(RequestGridView* grid);

    // The first row from 1 whose request-id cell equals the id exactly, or -1.
    int FindNetworkGridRow(RequestGridView* grid, const QString& requestId);
    // Adds one empty row at the bottom and returns its number.
    int AppendNetworkGridRow(RequestGridView* grid);
    // Writes one cell (read-only for the user).
    void SetNetworkGridCell(RequestGridView* grid, int row, int column, const QString& text);

  private:
    // Request id -> first row holding it, for one grid. Empty ids are not indexed. The grid's
    // change count as the index last saw it tells changes made by other ways than the
    // methods above, which drop the index.
    struct RowIndex {
        const RequestGridView* grid = nullptr;
        int rowCount = -1;
        quint64 changes = 0;
        bool valid = false;
        QHash<QString, int> rows;
    };

    void dropIndex();
    bool indexCurrent(const RequestGridView* grid) const;
    // After a write of its own to a grid the index described: the index describes it still.
    void ownWriteSeen(const RequestGridView* grid);
    void rebuildIndex(const RequestGridView* grid);

    RowIndex index_;
};
