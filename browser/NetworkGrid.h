#pragma once
// The network-request grid of the main window: row 0 holds the titles, each further row
// one request, and the hidden last column the request id that finds a request's row.
#include <QString>

class TForm1;
class QTableWidget;

inline constexpr int kNetworkGridColumns = 11;
inline constexpr int kRequestIdColumn = 10;

// Both leave the titles and one empty row; Setup also repaints once at the end.
void SetupNetworkGrid(TForm1* form);
void ResetNetworkGrid(TForm1* form);

// Rows of the grid by request id. An index from id to row is kept in step with every
// write made through these functions, so finding a row does not scan the grid; the
// set-up and reset drop it, and it is rebuilt when the grid changed behind its back.
// The first row from 1 whose request-id cell equals the id exactly, or -1.
int FindNetworkGridRow(QTableWidget* grid, const QString& requestId);
// Adds one empty row at the bottom and returns its number.
int AppendNetworkGridRow(QTableWidget* grid);
// Writes one cell (read-only for the user).
void SetNetworkGridCell(QTableWidget* grid, int row, int column, const QString& text);
