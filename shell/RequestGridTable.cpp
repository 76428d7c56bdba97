#include "shell/RequestGridTable.h"

#include <QFont>
#include <QHeaderView>
#include <QTableWidget>

RequestGridTable::RequestGridTable(QTableWidget* table) : table_(table) {
    // Every change of the table's model counts, the ones made here and the ones made elsewhere.
    QAbstractItemModel* model = table_->model();
    using M = QAbstractItemModel;
    const auto count = [this] { ++changes_; };
    watches_.push_back(QObject::connect(model, &M::dataChanged, model, count));
    watches_.push_back(QObject::connect(model, &M::rowsInserted, model, count));
    watches_.push_back(QObject::connect(model, &M::rowsRemoved, model, count));
    watches_.push_back(QObject::connect(model, &M::rowsMoved, model, count));
    watches_.push_back(QObject::connect(model, &M::columnsInserted, model, count));
    watches_.push_back(QObject::connect(model, &M::columnsRemoved, model, count));
    watches_.push_back(QObject::connect(model, &M::columnsMoved, model, count));
    watches_.push_back(QObject::connect(model, &M::layoutChanged, model, count));
    watches_.push_back(QObject::connect(model, &M::modelReset, model, count));
}

RequestGridTable::~RequestGridTable() {
    for (const QMetaObject::Connection& c : watches_)
        QObject::disconnect(c);
}

int RequestGridTable::RowCount() const {
    return table_->rowCount();
}

int RequestGridTable::ColumnCount() const {
    return table_->columnCount();
}

void RequestGridTable::Shape(int columns, int rows) {
    table_->horizontalHeader()->setVisible(false);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setColumnCount(columns);
    table_->setRowCount(rows);
}

void RequestGridTable::AppendRow() {
    table_->setRowCount(table_->rowCount() + 1);
}

QString RequestGridTable::CellText(int row, int column) const {
    const QTableWidgetItem* item = table_->item(row, column);
    return item ? item->text() : QString();
}

void RequestGridTable::SetCell(int row, int column, const QString& text) {
    if (row < 0 || row >= table_->rowCount() || column < 0 || column >= table_->columnCount())
        return;
    QTableWidgetItem* item = table_->item(row, column);
    if (!item) {
        item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        table_->setItem(row, column, item);
    } else {
        item->setText(text);
    }
}

// A cell without an item already reads as empty, so only existing items are touched.
void RequestGridTable::ClearRows(int fromRow) {
    for (int r = fromRow; r < table_->rowCount(); ++r)
        for (int c = 0; c < table_->columnCount(); ++c)
            if (QTableWidgetItem* item = table_->item(r, c))
                item->setText(QString());
}

void RequestGridTable::SetTitle(int column, const QString& title, int width) {
    SetCell(0, column, title);
    QTableWidgetItem* item = table_->item(0, column);
    if (item) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
    table_->setColumnWidth(column, width);
    table_->setColumnHidden(column, width == 0);
}

bool RequestGridTable::ColumnShown(int column) const {
    return !table_->isColumnHidden(column) && table_->columnWidth(column) > 0;
}

void RequestGridTable::HoldPaints(bool hold) {
    table_->setUpdatesEnabled(!hold);
    if (!hold)
        table_->viewport()->update();
}
