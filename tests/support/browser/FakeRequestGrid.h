#pragma once
// A request grid without widgets: cells held as text, widths and bold titles recorded, every
// change counted.
#include "browser/RequestGridView.h"

#include <QString>
#include <algorithm>
#include <optional>
#include <vector>

namespace testsupport {

class FakeRequestGrid : public RequestGridView {
  public:
    int RowCount() const override { return int(rows_.size()); }
    int ColumnCount() const override { return int(widths_.size()); }
    void Shape(int columns, int rows) override {
        widths_.resize(columns, kDefaultWidth);
        bold_.resize(columns, false);
        for (auto& row : rows_)
            row.resize(columns);
        rows_.resize(rows, Row(columns));
        ++changes_;
    }
    void AppendRow() override {
        rows_.emplace_back(widths_.size());
        ++changes_;
    }
    QString CellText(int row, int column) const override {
        if (!inside(row, column) || !rows_[row][column])
            return {};
        return *rows_[row][column];
    }
    void SetCell(int row, int column, const QString& text) override {
        if (!inside(row, column))
            return;
        rows_[row][column] = text;
        ++changes_;
    }
    void ClearRows(int fromRow) override {
        for (int r = std::max(fromRow, 0); r < RowCount(); ++r)
            for (auto& cell : rows_[r])
                if (cell)
                    cell = QString();
        ++changes_;
    }
    void SetTitle(int column, const QString& title, int width) override {
        SetCell(0, column, title);
        widths_[column] = width;
        bold_[column] = true;
    }
    bool ColumnShown(int column) const override { return widths_[column] > 0; }
    void HoldPaints(bool hold) override {
        held = hold;
        if (!hold)
            ++paints;
    }
    quint64 Changes() const override { return changes_; }

    // What a test reads or does besides the browser.
    int Width(int column) const { return widths_[column]; }
    bool Bold(int column) const { return bold_[column]; }
    void SetWidth(int column, int width) { widths_[column] = width; }
    void RemoveRow(int row) {
        rows_.erase(rows_.begin() + row);
        ++changes_;
    }
    bool held = false;
    int paints = 0;

  private:
    static constexpr int kDefaultWidth = 100;
    using Row = std::vector<std::optional<QString>>;
    bool inside(int row, int column) const {
        return row >= 0 && row < RowCount() && column >= 0 && column < ColumnCount();
    }
    std::vector<Row> rows_;
    std::vector<int> widths_;
    std::vector<bool> bold_;
    quint64 changes_ = 0;
};

} // namespace testsupport
