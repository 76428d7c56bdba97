/*
 * Decides which SQL operations a connection may carry out while generated statements run,
 * confining them to one table of the main database. The guard installs a callback for its own
 * lifetime; SQLite asks it while compiling a statement, and GeneratedSqlRefusal answers with an
 * empty text to permit or a reason to refuse. The first reason is kept in the guard. Operations
 * that are not listed are refused.
 */
#include "generator/GeneratedSqlGuard.h"

#include "platform/sqlite/SqliteConnection.h"

using plat::sqlite::AuthAction;
using plat::sqlite::AuthRequest;

namespace {

// The engine folds the case of ASCII letters only.
bool SameName(const QString& a, const QString& b) {
    // Folding never changes the length, so differing sizes settle it at once. "Items" equals
    // "ITEMS", but "Ä" and "ä" stay different.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

// The catalogue and the AUTOINCREMENT counters, which the engine writes for the run's own
// table; the engine itself refuses direct writes to them (with defensive mode on).
bool IsEngineTable(const QString& name) {
    return SameName(name, QStringLiteral("sqlite_master")) ||
           SameName(name, QStringLiteral("sqlite_schema")) ||
           SameName(name, QStringLiteral("sqlite_sequence"));
}

// A null name means the engine gave no database for the action, and that counts as main. An empty
// name that is not null does not.
bool InMain(const AuthRequest& r) {
    return r.database.isNull() || SameName(r.database, QStringLiteral("main"));
}

QString OtherTable(const QString& ownTable, const QString& table) {
    return QStringLiteral("テーブル %1 以外は使用できません: %2").arg(ownTable, table);
}

// Covers the statements that reach the default branch of GeneratedSqlRefusal; other actions appear
// by number. A newly refused action needs a case here to be shown by name.
QString StatementName(AuthAction action) {
    switch (action) {
    case AuthAction::CreateTempIndex:
        return QStringLiteral("CREATE TEMP INDEX");
    case AuthAction::CreateTempTable:
        return QStringLiteral("CREATE TEMP TABLE");
    case AuthAction::CreateTempTrigger:
        return QStringLiteral("CREATE TEMP TRIGGER");
    case AuthAction::CreateTempView:
        return QStringLiteral("CREATE TEMP VIEW");
    case AuthAction::CreateTrigger:
        return QStringLiteral("CREATE TRIGGER");
    case AuthAction::CreateView:
        return QStringLiteral("CREATE VIEW");
    case AuthAction::DropTempIndex:
        return QStringLiteral("DROP TEMP INDEX");
    case AuthAction::DropTempTable:
        return QStringLiteral("DROP TEMP TABLE");
    case AuthAction::DropTempTrigger:
        return QStringLiteral("DROP TEMP TRIGGER");
    case AuthAction::DropTempView:
        return QStringLiteral("DROP TEMP VIEW");
    case AuthAction::DropTrigger:
        return QStringLiteral("DROP TRIGGER");
    case AuthAction::DropView:
        return QStringLiteral("DROP VIEW");
    case AuthAction::Analyze:
        return QStringLiteral("ANALYZE");
    case AuthAction::CreateVTable:
        return QStringLiteral("CREATE VIRTUAL TABLE");
    case AuthAction::DropVTable:
        return QStringLiteral("DROP VIRTUAL TABLE");
    default:
        return QStringLiteral("操作 %1").arg(int(action));
    }
}

} // namespace

QString GeneratedSqlRefusal(const AuthRequest& r, const QString& ownTable) {
    // The database is checked before the table, so the own table's name in another database does
    // not help. With "items" as own table, main.ITEMS passes, temp.items is refused for its
    // database and main.users for its table.
    const auto tableAccess = [&](const QString& table) -> QString {
        if (!InMain(r))
            return QStringLiteral("データベース %1 は使用できません").arg(r.database);
        if (SameName(table, ownTable) || IsEngineTable(table))
            return {};
        return OtherTable(ownTable, table);
    };
    switch (r.action) {
    case AuthAction::CreateTable:
    case AuthAction::DropTable:
    case AuthAction::Insert:
    case AuthAction::Update:
    case AuthAction::Delete:
    case AuthAction::Read:
        return tableAccess(r.arg1);
    // For index actions the engine passes the index name first and its table second, hence arg2
    // here where the cases above use arg1.
    case AuthAction::CreateIndex:
    case AuthAction::DropIndex:
    case AuthAction::AlterTable: // arg1 names the database here
        return tableAccess(r.arg2);
    // Carries an index name but no table, so only the database can be checked.
    case AuthAction::Reindex:
        return InMain(r) ? QString() : QStringLiteral("データベース %1 は使用できません").arg(r.database);
    case AuthAction::Select:
    case AuthAction::Transaction:
    case AuthAction::Savepoint:
    case AuthAction::Recursive:
        return {};
    case AuthAction::Function:
        // The engine gives the function's name in the second argument and leaves the first one
        // null.
        if (SameName(r.arg2, QStringLiteral("load_extension")))
            return QStringLiteral("拡張の読み込みは使用できません: load_extension");
        return {};
    case AuthAction::Pragma:
        if (r.arg2.isNull())
            return {};
        return QStringLiteral("PRAGMA の変更は使用できません: %1 = %2").arg(r.arg1, r.arg2);
    case AuthAction::Attach:
        return QStringLiteral("ATTACH・VACUUM INTO は使用できません: %1").arg(r.arg1);
    case AuthAction::Detach:
        return QStringLiteral("DETACH は使用できません: %1").arg(r.arg1);
    // Refusing by default means an action added to the engine later stays barred until it gets a
    // case above.
    default:
        return QStringLiteral("%1 は使用できません: %2").arg(StatementName(r.action), r.arg1);
    }
}

// The callback holds this object's address, so the guard must stay where it is while installed.
// The connection is kept by reference and must outlive the guard, whose destructor still uses it.
GeneratedSqlGuard::GeneratedSqlGuard(plat::sqlite::Connection& connection, QString ownTable)
    : connection_(connection), ownTable_(std::move(ownTable)) {
    connection_.SetAuthorizer([this](const AuthRequest& r) {
        const QString why = GeneratedSqlRefusal(r, ownTable_);
        if (why.isEmpty())
            return true;
        // Keeps the first reason, so refusals that follow do not hide what started them. Nothing
        // here resets it between statements.
        if (refusal_.isEmpty())
            refusal_ = why;
        return false;
    });
}

GeneratedSqlGuard::~GeneratedSqlGuard() {
    // Takes the callback off the connection, which would otherwise call into a destroyed guard at
    // the next statement. An authorizer set before the guard is not put back.
    connection_.SetAuthorizer({});
}
