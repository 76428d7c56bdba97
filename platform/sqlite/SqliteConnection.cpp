#include "platform/sqlite/SqliteConnection.h"

#include "platform/text/Exception.h"

#include <QByteArray>
#include <sqlite3.h>

namespace plat::sqlite {

namespace {

QString FromUtf8OrNull(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

Connection::Connection() = default;

Connection::~Connection() {
    Close();
}

void Connection::Open() {
    if (db_)
        return;
    sqlite3* db = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_PRIVATECACHE;
    const int rc = sqlite3_open_v2(":memory:", &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw Exception(message);
    }
    db_ = db;
    ApplyOptions();
}

void Connection::Close() {
    if (!db_)
        return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Connection::ApplyOptions() {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, defensive_ ? 1 : 0, nullptr);
    if (authorizer_)
        sqlite3_set_authorizer(db_, &Connection::AuthorizerThunk, this);
    else
        sqlite3_set_authorizer(db_, nullptr, nullptr);
}

void Connection::SetAuthorizer(Authorizer authorizer) {
    authorizer_ = std::move(authorizer);
    if (db_)
        ApplyOptions();
}

void Connection::SetDefensive(bool on) {
    defensive_ = on;
    if (db_)
        ApplyOptions();
}

bool Connection::Defensive() const {
    if (!db_)
        return defensive_;
    int on = 0;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, -1, &on);
    return on != 0;
}

int Connection::AuthorizerThunk(void* self, int action, const char* a1, const char* a2, const char* db,
                                const char* trigger) {
    auto* connection = static_cast<Connection*>(self);
    if (!connection->authorizer_)
        return SQLITE_OK;
    try {
        const AuthRequest request{static_cast<AuthAction>(action), FromUtf8OrNull(a1), FromUtf8OrNull(a2),
                                  FromUtf8OrNull(db), FromUtf8OrNull(trigger)};
        return connection->authorizer_(request) ? SQLITE_OK : SQLITE_DENY;
    } catch (...) {
        // Nothing may unwind through the engine; a failing check refuses.
        return SQLITE_DENY;
    }
}

void Connection::ThrowEngineError() const {
    throw Exception(QString::fromUtf8(sqlite3_errmsg(db_)));
}

void Connection::ExecSQL(const QString& sql) {
    Open();
    const QByteArray utf8 = sql.toUtf8();
    const char* next = utf8.constData();
    const char* const end = next + utf8.size();
    while (next < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_, next, int(end - next), &raw, &tail) != SQLITE_OK)
            ThrowEngineError();
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, &sqlite3_finalize);
        next = tail ? tail : end;
        if (!stmt) // only blanks or comments were left
            continue;
        int rc;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            ThrowEngineError();
    }
}

Statement::Statement(Connection& connection, const QString& sql) : connection_(connection) {
    connection_.Open();
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(connection_.db_, utf8.constData(), int(utf8.size()), &stmt_, nullptr) != SQLITE_OK)
        connection_.ThrowEngineError();
    if (!stmt_)
        throw Exception(QStringLiteral("empty statement"));
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::BindText(const QString& name, const QString& value) {
    const int index = sqlite3_bind_parameter_index(stmt_, (QLatin1Char(':') + name).toUtf8().constData());
    if (index == 0)
        throw Exception(QStringLiteral("no parameter :") + name);
    const QByteArray utf8 = value.toUtf8();
    if (sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        connection_.ThrowEngineError();
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    connection_.ThrowEngineError();
}

int Statement::ColumnIndex(const QString& name) const {
    const int count = sqlite3_column_count(stmt_);
    for (int i = 0; i < count; ++i) {
        if (QString::fromUtf8(sqlite3_column_name(stmt_, i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw Exception(QStringLiteral("no column ") + name);
}

long long Statement::ColumnInt(const QString& name) const {
    return sqlite3_column_int64(stmt_, ColumnIndex(name));
}

QString Statement::ColumnText(const QString& name) const {
    const int i = ColumnIndex(name);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, i));
}

} // namespace plat::sqlite
