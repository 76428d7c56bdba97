#pragma once
// The table-name rule of the page generator and the existence test on its SQLite database.
#include <QChar>
#include <QString>

namespace plat::sqlite {
class Connection;
}

// True when the text, without the characters up to U+0020 at both ends, is one or more of the
// letters "a" to "z" and nothing else.
bool IsValidTableName(const QString& text);

// True when the database holds a table of exactly that name (case counts; views, indexes and
// triggers do not). Engine failures pass to the caller as plat::Exception.
bool SQLiteTableExists(plat::sqlite::Connection& connection, const QString& tableName);

// The key filter of the table-name field: Backspace and "a" to "z" pass; every other typed
// character is dropped (set to 0).
void TableNameKeyPress(QChar& key);
