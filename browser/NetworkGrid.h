#pragma once
// The network-request grid of the main window: row 0 holds the titles, each further row
// one request, and the hidden last column the request id that finds a request's row.
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTableWidget>
#include <vector>

inline constexpr int kNetworkGridColumns = 11;
inline constexpr int kRequestIdColumn = 10;

// Rows of the grid by request id. An index from id to row is kept in step with every
// write made through these methods, so finding a row does not scan the grid; the set-up
// and reset drop it, and it is rebuilt when the grid changed behind its back.
class NetworkGrid {
  public:
    NetworkGrid() = default;
    ~NetworkGrid();
    NetworkGrid(const NetworkGrid&) = delete;
    NetworkGrid& operator=(const NetworkGrid&) = delete;

    // Both leave the titles and one empty row; Setup also repaints once at the end. A
    // null grid is left alone.
    void SetupNetworkGrid(QTableWidget* grid);
    void ResetNetworkGrid(QTableWidget* grid);

    // The first row from 1 whose request-id cell equals the id exactly, or -1.
    int FindNetworkGridRow(QTableWidget* grid, const QString& requestId);
    // Adds one empty row at the bottom and returns its number.
    int AppendNetworkGridRow(QTableWidget* grid);
    // Writes one cell (read-only for the user).
    void SetNetworkGridCell(QTableWidget* grid, int row, int column, const QString& text);

  private:
    // Request id -> first row holding it, for one grid. Empty ids are not indexed. Changes
    // that reach the grid by other ways than the methods above drop the index.
    struct RowIndex {
        QPointer<QTableWidget> grid;
        std::vector<QMetaObject::Connection> watches;
        int rowCount = -1;
        bool valid = false;
        int ownWrites = 0;
        QHash<QString, int> rows;
    };
    // Marks the grid changes made while it lives as the index's own.
    struct OwnWrite {
        explicit OwnWrite(RowIndex& index) : index_(index) { ++index_.ownWrites; }
        ~OwnWrite() { --index_.ownWrites; }
        OwnWrite(const OwnWrite&) = delete;
        OwnWrite& operator=(const OwnWrite&) = delete;
        RowIndex& index_;
    };

    void dropIndex();
    void dropUnlessOwn();
    void watch(QTableWidget* grid);
    bool indexCurrent(const QTableWidget* grid) const;
    void rebuildIndex(QTableWidget* grid);

    RowIndex index_;
};
