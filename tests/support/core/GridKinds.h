#pragma once
// The kinds of grid the request grid's tests run on: the fake, and the window's table widget.
#include "shell/RequestGridTable.h"
#include "tests/support/browser/FakeRequestGrid.h"

#include <QStringList>
#include <QTableWidget>
#include <memory>
#include <optional>
#include <vector>

namespace testsupport {

// The grids the tests run on: the fake, and the window's table widget.
enum class GridKind { Fake, Table };

inline const char* GridKindName(GridKind kind) {
    return kind == GridKind::Fake ? "Fake" : "Table";
}

// One grid of either kind; table is null for the fake.
struct TestGrid {
    explicit TestGrid(GridKind kind) {
        if (kind == GridKind::Table) {
            table = std::make_unique<QTableWidget>();
            view = std::make_unique<RequestGridTable>(table.get());
        } else {
            view = std::make_unique<FakeRequestGrid>();
        }
    }
    FakeRequestGrid* fake() const { return table ? nullptr : static_cast<FakeRequestGrid*>(view.get()); }
    // The column's width as the grid shows it.
    int Width(int column) const { return table ? table->columnWidth(column) : fake()->Width(column); }

    std::unique_ptr<QTableWidget> table;
    std::unique_ptr<RequestGridView> view; // declared after the table: ends first
};

} // namespace testsupport
