/*
 * Reads rows in one of three states: stored whole (result_ alone), streamed (streamOf_ set too),
 * or read ahead, with the rows copied to ahead_ and both pointers null. The connection's stream_
 * points back at a streaming result, and ReadRest, called through it, turns the second state into
 * the third. Both ReadRest and Next finish a stream through EndStream, which hands the connection
 * back.
 */
#include "platform/mysql/MySqlResult.h"

#include "platform/mysql/MySqlConnection.h"
#include "platform/text/Exception.h"

#include <mysql.h>
#include <utility>

namespace plat {

MySqlResult::MySqlResult(st_mysql_res* result) : MySqlResult(result, nullptr) {}

MySqlResult::MySqlResult(st_mysql_res* result, MySqlConnection* streamOf)
    : result_(result), streamOf_(streamOf) {
    if (!result_)
        return;
    const unsigned count = mysql_num_fields(result_);
    const MYSQL_FIELD* fields = mysql_fetch_fields(result_);
    for (unsigned i = 0; i < count; ++i)
        names_ << QString::fromUtf8(fields[i].name, qsizetype(fields[i].name_length));
}

MySqlResult::~MySqlResult() {
    Free();
}

// A streamed result's unread rows are read and dropped by the driver, in bounded memory; a
// termination request ends that on the server like any statement.
void MySqlResult::Free() noexcept {
    if (streamOf_)
        EndStream(true);
    else if (result_)
        mysql_free_result(result_);
    result_ = nullptr;
}

void MySqlResult::MoveFrom(MySqlResult& other) noexcept {
    result_ = std::exchange(other.result_, nullptr);
    streamOf_ = std::exchange(other.streamOf_, nullptr);
    names_ = std::move(other.names_);
    row_ = std::exchange(other.row_, nullptr);
    lengths_ = std::exchange(other.lengths_, nullptr);
    readAhead_ = std::exchange(other.readAhead_, false);
    ahead_ = std::move(other.ahead_);
    current_ = std::move(other.current_);
    aheadError_ = std::move(other.aheadError_);
    // The connection must follow the move, or its next ReadStreamAhead would call into the
    // moved-from object.
    if (streamOf_)
        streamOf_->stream_ = this;
}

MySqlResult::MySqlResult(MySqlResult&& other) noexcept {
    MoveFrom(other);
}

MySqlResult& MySqlResult::operator=(MySqlResult&& other) noexcept {
    if (this != &other) {
        Free();
        MoveFrom(other);
    }
    return *this;
}

// A null row means either the end or a failure; only the connection's error number tells them
// apart. Must run before EndStream, which clears streamOf_.
QString MySqlResult::StreamError() const {
    MYSQL* db = streamOf_ ? streamOf_->handle() : nullptr;
    if (!db || mysql_errno(db) == 0)
        return {};
    const QString message = QString::fromUtf8(mysql_error(db));
    return message.isEmpty() ? QStringLiteral("MySQL error %1").arg(mysql_errno(db)) : message;
}

void MySqlResult::EndStream(bool drainResults) noexcept {
    // Freeing reads off the unread rows, which has to happen before StreamEnded can ask for
    // further result sets.
    mysql_free_result(result_);
    result_ = nullptr;
    row_ = nullptr;
    lengths_ = nullptr;
    MySqlConnection* connection = std::exchange(streamOf_, nullptr);
    connection->StreamEnded(drainResults);
}

namespace {

std::vector<std::optional<QByteArray>> CopyOfRow(char** row, const unsigned long* lengths, int columns) {
    std::vector<std::optional<QByteArray>> copy;
    copy.reserve(std::size_t(columns));
    for (int i = 0; i < columns; ++i)
        copy.push_back(row[i] ? std::optional(QByteArray(row[i], qsizetype(lengths[i]))) : std::nullopt);
    return copy;
}

} // namespace

void MySqlResult::ReadRest() noexcept {
    // The driver's row is valid only until the next fetch, so the current one is copied first.
    // With row 2 of 5 current, current_ holds row 2 and ahead_ rows 3 to 5, so Value still answers
    // from row 2.
    if (row_)
        current_ = CopyOfRow(row_, lengths_, ColumnCount());
    readAhead_ = true;
    while (MYSQL_ROW row = mysql_fetch_row(result_))
        ahead_.push_back(CopyOfRow(row, mysql_fetch_lengths(result_), ColumnCount()));
    aheadError_ = StreamError();
    EndStream(aheadError_.isEmpty());
}

bool MySqlResult::Next() {
    if (readAhead_) {
        if (ahead_.empty()) {
            current_.clear();
            // The exchange empties the error, so it is thrown once, after the last good row; later
            // calls return false.
            if (!aheadError_.isEmpty())
                throw Exception(std::exchange(aheadError_, QString()));
            return false;
        }
        current_ = std::move(ahead_.front());
        ahead_.pop_front();
        return true;
    }
    if (!result_)
        return false;
    row_ = mysql_fetch_row(result_);
    lengths_ = row_ ? mysql_fetch_lengths(result_) : nullptr;
    // A stored result ends here without an error check, its rows being in memory already.
    if (row_ || !streamOf_)
        return row_ != nullptr;
    const QString error = StreamError();
    EndStream(error.isEmpty());
    if (!error.isEmpty())
        throw Exception(error);
    return false;
}

bool MySqlResult::IsNull(int column) const {
    if (column < 0 || column >= ColumnCount())
        return true;
    // current_ is empty before the first Next and after the last row, so every column then counts
    // as null.
    if (readAhead_)
        return std::size_t(column) >= current_.size() || !current_[std::size_t(column)];
    return !row_ || row_[column] == nullptr;
}

QString MySqlResult::Value(int column) const {
    if (IsNull(column))
        return {};
    if (readAhead_)
        return QString::fromUtf8(*current_[std::size_t(column)]);
    return QString::fromUtf8(row_[column], qsizetype(lengths_[column]));
}

} // namespace plat
