#pragma once
// The request grid on the window's table widget (StringDBGrid1): each written cell is an item,
// read-only for the user; the title row's items are bold.
#include "browser/RequestGridView.h"

#include <QMetaObject>
#include <vector>

class QTableWidget;

class RequestGridTable : public RequestGridView {
  public:
    // The table outlives this object.
    explicit RequestGridTable(QTableWidget* table);
    ~RequestGridTable() override;
    RequestGridTable(const RequestGridTable&) = delete;
    RequestGridTable& operator=(const RequestGridTable&) = delete;

    int RowCount() const override;
    int ColumnCount() const override;
    void Shape(int columns, int rows) override;
    void AppendRow() override;
    QString CellText(int row, int column) const override;
    void SetCell(int row, int column, const QString& text) override;
    void ClearRows(int fromRow) override;
    void SetTitle(int column, const QString& title, int width) override;
    bool ColumnShown(int column) const override;
    void HoldPaints(bool hold) override;
    quint64 Changes() const override { return changes_; }

  private:
    QTableWidget* table_;
    std::vector<QMetaObject::Connection> watches_;
    quint64 changes_ = 0;
};
