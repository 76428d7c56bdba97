#pragma once
// One result set of a query, read row by row: fetched whole from the server, or, from
// MySqlConnection::Stream, read as its rows arrive. A streamed result holds its connection
// until its last row is read or it is destroyed; a statement sent meanwhile on the same
// connection first reads the rows still to come into the result, which goes on from them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

struct st_mysql_res;

namespace plat {

class MySqlConnection;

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

    // Moves to the next row (the first on the first call); false after the last. Throws
    // plat::Exception with the server's message when a streamed result fails on the way
    // (the statement killed, the connection lost).
    bool Next();
    // Cells of the current row: NULL is told apart from empty text; values are the
    // server's text form, decoded as UTF-8.
    bool IsNull(int column) const;
    QString Value(int column) const;

  private:
    friend class MySqlConnection;
    using Row = std::vector<std::optional<QByteArray>>;

    MySqlResult(st_mysql_res* result, MySqlConnection* streamOf);
    void Free() noexcept;
    void MoveFrom(MySqlResult& other) noexcept;
    // The rows still to come into memory; the connection is free afterwards.
    void ReadRest() noexcept;
    // The streamed result's end: freed, and its connection handed back.
    void EndStream(bool drainResults) noexcept;
    QString StreamError() const;

    st_mysql_res* result_ = nullptr;
    MySqlConnection* streamOf_ = nullptr; // while rows are still to come from it
    QStringList names_;
    char** row_ = nullptr;
    const unsigned long* lengths_ = nullptr;
    // Rows read ahead because another statement needed the connection, and the current
    // one once they are in use.
    bool readAhead_ = false;
    std::deque<Row> ahead_;
    Row current_;
    QString aheadError_; // the failure that ended the read ahead, reported after its rows
};

} // namespace plat
