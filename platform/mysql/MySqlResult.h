#pragma once
// One result set of a query, fetched whole from the server, read row by row. It no
// longer needs the connection: further statements may run while it is read.
#include <QString>
#include <QStringList>

struct st_mysql_res;

namespace plat {

class MySqlResult {
  public:
    MySqlResult() = default; // no result set: no columns, no rows
    explicit MySqlResult(st_mysql_res* result);
    ~MySqlResult();
    MySqlResult(MySqlResult&& other) noexcept;
    MySqlResult& operator=(MySqlResult&& other) noexcept;
    MySqlResult(const MySqlResult&) = delete;
    MySqlResult& operator=(const MySqlResult&) = delete;

    // Column labels (an alias where one is given), in column order.
    const QStringList& ColumnNames() const { return names_; }
    int ColumnCount() const { return int(names_.size()); }

    // Moves to the next row (the first on the first call); false after the last.
    bool Next();
    // Cells of the current row: NULL is told apart from empty text; values are the
    // server's text form, decoded as UTF-8.
    bool IsNull(int column) const;
    QString Value(int column) const;

  private:
    st_mysql_res* result_ = nullptr;
    QStringList names_;
    char** row_ = nullptr;
    const unsigned long* lengths_ = nullptr;
};

} // namespace plat
