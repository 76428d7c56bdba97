/*
 * Wraps one stored MySQL result set as an owned, forward-only reader. The constructor takes over
 * the result pointer and copies the column names; Next then sets the current row and its cell
 * lengths, which IsNull and Value read. Rows live in the driver's memory until the destructor or a
 * move assignment frees the set.
 */
#include "platform/mysql/MySqlResult.h"

#include <mysql.h>
#include <utility>

namespace plat {

MySqlResult::MySqlResult(st_mysql_res* result) : result_(result) {
    if (!result_)
        return;
    const unsigned count = mysql_num_fields(result_);
    const MYSQL_FIELD* fields = mysql_fetch_fields(result_);
    for (unsigned i = 0; i < count; ++i)
        names_ << QString::fromUtf8(fields[i].name, qsizetype(fields[i].name_length));
}

MySqlResult::~MySqlResult() {
    if (result_)
        mysql_free_result(result_);
}

MySqlResult::MySqlResult(MySqlResult&& other) noexcept
    : result_(std::exchange(other.result_, nullptr)), names_(std::move(other.names_)),
      row_(std::exchange(other.row_, nullptr)), lengths_(std::exchange(other.lengths_, nullptr)) {}

MySqlResult& MySqlResult::operator=(MySqlResult&& other) noexcept {
    if (this != &other) {
        if (result_)
            mysql_free_result(result_);
        result_ = std::exchange(other.result_, nullptr);
        names_ = std::move(other.names_);
        row_ = std::exchange(other.row_, nullptr);
        lengths_ = std::exchange(other.lengths_, nullptr);
    }
    return *this;
}

bool MySqlResult::Next() {
    if (!result_)
        return false;
    row_ = mysql_fetch_row(result_);
    lengths_ = row_ ? mysql_fetch_lengths(result_) : nullptr;
    return row_ != nullptr;
}

// Also true before the first Next, after the last row and for a column out of range, which lets
// Value index without checks of its own.
bool MySqlResult::IsNull(int column) const {
    return !row_ || column < 0 || column >= ColumnCount() || row_[column] == nullptr;
}

QString MySqlResult::Value(int column) const {
    if (IsNull(column))
        return {};
    // The length keeps cells that contain zero bytes whole.
    return QString::fromUtf8(row_[column], qsizetype(lengths_[column]));
}

} // namespace plat
