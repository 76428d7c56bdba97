#include "generator/TableChecks.h"

#include "platform/sqlite/SqliteConnection.h"
#include "platform/text/Text.h"

namespace {

bool IsLowerAsciiLetter(QChar c) {
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

} // namespace

bool IsValidTableName(const QString& text) {
    const QString name = plat::TrimControl(text);
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!IsLowerAsciiLetter(c))
            return false;
    }
    return true;
}

bool SQLiteTableExists(plat::sqlite::Connection& connection, const QString& tableName) {
    plat::sqlite::Statement query(
        connection,
        QStringLiteral("SELECT COUNT(*) AS cnt FROM sqlite_master WHERE type = 'table' AND name = :name"));
    query.BindText(QStringLiteral("name"), tableName);
    return query.Step() && query.ColumnInt(QStringLiteral("cnt")) > 0;
}

void TableNameKeyPress(QChar& key) {
    if (key == QChar(8) || IsLowerAsciiLetter(key))
        return;
    key = QChar(0);
}
