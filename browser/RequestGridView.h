#pragma once
// The grid the network requests are shown in, as the browser writes and reads it: rows of text
// cells under a title row. The window implements it over its table.
#include <QString>
#include <QtGlobal>

class RequestGridView {
  public:
    virtual ~RequestGridView() = default;

    virtual int RowCount() const = 0;
    virtual int ColumnCount() const = 0;
    // Gives the grid this many columns and rows, rows added or dropped at the bottom; the grid
    // shows no headers of its own and the user edits no cell.
    virtual void Shape(int columns, int rows) = 0;
    // Adds one empty row at the bottom.
    virtual void AppendRow() = 0;
    // The cell's text; empty for a cell never written or outside the grid.
    virtual QString CellText(int row, int column) const = 0;
    // Writes one cell, read-only for the user; a cell outside the grid is left alone.
    virtual void SetCell(int row, int column, const QString& text) = 0;
    // Empties every cell written so far in the rows from fromRow on.
    virtual void ClearRows(int fromRow) = 0;
    // Writes the column's title in row 0, in bold, and gives the column its width; a width of 0
    // hides it.
    virtual void SetTitle(int column, const QString& title, int width) = 0;
    // False for a hidden column or one of no width.
    virtual bool ColumnShown(int column) const = 0;
    // While held, the grid's changes are not painted; the release paints the grid once.
    virtual void HoldPaints(bool hold) = 0;
    // How many changes the grid's cells, rows or columns have had, whoever made them: a count
    // that moved tells a reader that what it learnt of the grid may be stale.
    virtual quint64 Changes() const = 0;
};
