/*
 * Holds one SQLite handle on a private in-memory database and runs SQL on it, either as a whole
 * script or as one prepared statement with bound text. Calls that need a database open it on
 * demand, while the option setters store their value and pass it to the engine when a handle
 * exists. Opening and restoring both go through ApplyOptions, which replays the stored values onto
 * the new handle, so a new option needs a field as well as an engine call. Engine codes are sorted
 * by FailureOf and thrown as Error.
 */
#include "platform/sqlite/SqliteConnection.h"

#include "platform/text/Exception.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <string>

namespace plat::sqlite {

namespace {

// Keeps an argument the engine left out (null) apart from an empty one.
QString FromUtf8OrNull(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

Failure FailureOf(int rc) {
    // The low byte is the primary code, so extended codes sort with their family: 2067 (a unique
    // constraint) is 8 * 256 + 19 and counts as 19, which gives Other.
    switch (rc & 0xff) {
    case SQLITE_INTERRUPT:
        return Failure::Interrupted;
    case SQLITE_FULL:
        return Failure::DatabaseFull;
    case SQLITE_NOMEM:
        return Failure::OutOfMemory;
    case SQLITE_TOOBIG:
        return Failure::TooBig;
    default:
        return Failure::Other;
    }
}

// A handle on a private, empty in-memory database.
sqlite3* OpenPrivateMemory() {
    sqlite3* db = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_PRIVATECACHE;
    const int rc = sqlite3_open_v2(":memory:", &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still hand back a handle that has to be closed. Its message is copied
        // first, because it belongs to the handle.
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw Error(message, FailureOf(rc));
    }
    return db;
}

} // namespace

// A negative argument only reads a limit: this is how the old values are taken, and why a negative
// size is raised to 0, which means no limit. Nested scopes must end in reverse order, since each
// puts back what it found.
ScopedHeapLimit::ScopedHeapLimit(long long bytes)
    : hard_(sqlite3_hard_heap_limit64(-1)), soft_(sqlite3_soft_heap_limit64(-1)) {
    sqlite3_hard_heap_limit64(std::max(0LL, bytes));
}

ScopedHeapLimit::~ScopedHeapLimit() {
    // Setting the hard limit lowers the soft one: both go back.
    sqlite3_hard_heap_limit64(hard_);
    sqlite3_soft_heap_limit64(soft_);
}

Connection::Connection() = default;

Connection::~Connection() {
    Close();
}

void Connection::Open() {
    if (db_)
        return;
    db_ = OpenPrivateMemory();
    try {
        // Both defaults are read before ApplyOptions; afterwards they would show the caller's
        // caps, and setting a cap to 0 could no longer bring the engine's own value back.
        defaultLengthLimit_ = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1);
        defaultMaxPageCount_ = PragmaValue("PRAGMA max_page_count");
        ApplyOptions();
    } catch (...) {
        // No connection without all of its options.
        Close();
        throw;
    }
}

void Connection::Close() {
    if (!db_)
        return;
    // With close_v2 a Statement that is still alive does not block the close: the engine frees the
    // handle once the last statement is finalized.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Connection::ApplyOptions() {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    ApplyDefensive();
    ApplyAuthorizer();
    ApplyLengthLimit();
    ApplyMaxDatabaseSize();
    ApplyTempStore();
}

void Connection::ApplyDefensive() {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, defensive_ ? 1 : 0, nullptr);
}

void Connection::ApplyLengthLimit() {
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, lengthLimit_ > 0 ? lengthLimit_ : defaultLengthLimit_);
}

void Connection::ApplyMaxDatabaseSize() {
    // The page size is asked for each time because a restored file brings its own. With pages of
    // 4096 bytes, a cap of 10000 gives 2 pages and a cap of 1000 is raised from 0 to 1.
    const long long pageSize = std::max(1LL, PragmaValue("PRAGMA page_size"));
    const long long pages =
        maxDatabaseSize_ > 0 ? std::max(1LL, maxDatabaseSize_ / pageSize) : defaultMaxPageCount_;
    Pragma(("PRAGMA max_page_count = " + std::to_string(pages)).c_str());
}

// A change of temp_store drops the existing temporary tables, and the engine refuses it inside a
// transaction.
void Connection::ApplyTempStore() {
    Pragma(tempInMemory_ ? "PRAGMA temp_store = MEMORY" : "PRAGMA temp_store = DEFAULT");
}

void Connection::ApplyAuthorizer() {
    if (authorizer_)
        sqlite3_set_authorizer(db_, &Connection::AuthorizerThunk, this);
    else
        sqlite3_set_authorizer(db_, nullptr, nullptr);
}

void Connection::SetAuthorizer(Authorizer authorizer) {
    authorizer_ = std::move(authorizer);
    if (db_)
        ApplyAuthorizer();
}

void Connection::SetDefensive(bool on) {
    defensive_ = on;
    if (db_)
        ApplyDefensive();
}

void Connection::SetLengthLimit(int bytes) {
    lengthLimit_ = std::max(0, bytes);
    if (db_)
        ApplyLengthLimit();
}

void Connection::SetMaxDatabaseSize(long long bytes) {
    maxDatabaseSize_ = std::max(0LL, bytes);
    if (db_)
        ApplyMaxDatabaseSize();
}

void Connection::SetTempStoreInMemory(bool on) {
    tempInMemory_ = on;
    if (db_)
        ApplyTempStore();
}

void Connection::Pragma(const char* sql) {
    const Unchecked unchecked(*this);
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    // The text is copied before the engine's buffer is freed; when there is no buffer, the general
    // text for the code stands in.
    const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        throw Error(text, FailureOf(rc));
}

long long Connection::PragmaValue(const char* sql) {
    const Unchecked unchecked(*this);
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, &sqlite3_finalize);
    if (rc != SQLITE_OK)
        ThrowEngineError(rc);
    rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW)
        ThrowEngineError(rc);
    return sqlite3_column_int64(stmt.get(), 0);
}

bool Connection::Defensive() const {
    if (!db_)
        return defensive_;
    int on = 0;
    // The value -1 changes nothing and only reports the handle's present state.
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

Connection::Unchecked::Unchecked(Connection& connection) : connection_(connection) {
    sqlite3_set_authorizer(connection_.db_, nullptr, nullptr);
}

// Puts back the authorizer stored in the connection, not the one found at the start. Scopes must
// therefore not nest: the end of an inner one would switch the checks on for the rest of the outer
// one.
Connection::Unchecked::~Unchecked() {
    connection_.ApplyAuthorizer();
}

// Reads the handle's latest message, so it has to be called before another engine call replaces
// it.
void Connection::ThrowEngineError(int rc) const {
    throw Error(QString::fromUtf8(sqlite3_errmsg(db_)), FailureOf(rc));
}

bool Connection::InTransaction() const {
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

DatabaseImage Connection::Image() {
    Open();
    const Unchecked unchecked(*this);
    DatabaseImage image;
    sqlite3_int64 size = 0;
    // Without a copy the engine returns null unless it holds the file in one block; the second
    // call then asks for a copy, which the image owns and frees.
    image.data_ = sqlite3_serialize(db_, "main", &size, SQLITE_SERIALIZE_NOCOPY);
    if (!image.data_) {
        image.owned_ = {sqlite3_serialize(db_, "main", &size, 0), &sqlite3_free};
        image.data_ = image.owned_.get();
        // Null with a size of 0 is a database never written, which gives an empty image; null with
        // a size above 0 means the copy found no memory.
        if (!image.data_ && size > 0)
            throw Error(QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM)), Failure::OutOfMemory);
    }
    image.size_ = image.data_ ? size : 0;
    return image;
}

void Connection::Restore(const char* data, long long size) {
    Open();
    // The new database gets a handle of its own: the engine keeps objects that belong to the
    // replaced database's schema (those of the table-valued functions used on it), which a
    // database replaced in place would leave pointing at freed memory.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> fresh(OpenPrivateMemory(), &sqlite3_close_v2);
    unsigned char* copy = nullptr;
    if (size > 0) {
        copy = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(size)));
        if (!copy)
            throw Error(QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM)), Failure::OutOfMemory);
        std::memcpy(copy, data, std::size_t(size));
    }
    // The engine frees the copy, on a failure too.
    const int rc = sqlite3_deserialize(fresh.get(), "main", copy, size, size,
                                       SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    if (rc != SQLITE_OK)
        throw Error(QString::fromUtf8(sqlite3_errmsg(fresh.get())), FailureOf(rc));
    sqlite3* const replaced = db_;
    db_ = fresh.release();
    try {
        // The options act on db_, so the new handle is put in place first. The old one stays open
        // until they have all been applied, so that a refusal here can still return to it.
        ApplyOptions();
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = replaced;
        throw;
    }
    sqlite3_close_v2(replaced);
}

void Connection::ExecSQL(const QString& sql) {
    Open();
    const QByteArray utf8 = sql.toUtf8();
    if (utf8.contains('\0'))
        throw Error(QStringLiteral("the SQL text holds a NUL character"), Failure::NulInText);
    const char* next = utf8.constData();
    const char* const end = next + utf8.size();
    // Each statement is compiled only after the one before it has run, so it can use a table just
    // created. For "BEGIN; -- x" the first round runs BEGIN, and the second finds only the comment
    // and ends the loop.
    while (next < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db_, next, int(end - next), &raw, &tail);
        if (rc != SQLITE_OK)
            ThrowEngineError(rc);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, &sqlite3_finalize);
        const char* const after = tail ? tail : end;
        // Neither a statement nor progress in the text would repeat this round forever.
        if (!stmt && after <= next)
            throw Error(QStringLiteral("the SQL text cannot be read on"), Failure::Other);
        next = after;
        if (!stmt) // only blanks or comments were left
            continue;
        while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            ThrowEngineError(rc);
    }
}

Statement::Statement(Connection& connection, const QString& sql) : connection_(connection) {
    connection_.Open();
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement of the text is compiled, as no tail is asked for. On both throws
    // below stmt_ is still null, so nothing is left for the destructor, which would not run.
    const int rc = sqlite3_prepare_v2(connection_.db_, utf8.constData(), int(utf8.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        connection_.ThrowEngineError(rc);
    if (!stmt_)
        throw Error(QStringLiteral("empty statement"), Failure::Other);
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

// Takes the name without its colon. Bind before the first Step, because the engine refuses a
// binding on a statement that is under way. A null QString is bound as empty text, not as SQL
// NULL.
void Statement::BindText(const QString& name, const QString& value) {
    const int index = sqlite3_bind_parameter_index(stmt_, (QLatin1Char(':') + name).toUtf8().constData());
    if (index == 0)
        throw Error(QStringLiteral("no parameter :") + name, Failure::Other);
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes, which are gone when this method returns.
    const int rc = sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        connection_.ThrowEngineError(rc);
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    connection_.ThrowEngineError(rc);
}

// Ignores case, and the leftmost column wins when names repeat.
int Statement::ColumnIndex(const QString& name) const {
    const int count = sqlite3_column_count(stmt_);
    for (int i = 0; i < count; ++i) {
        if (QString::fromUtf8(sqlite3_column_name(stmt_, i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw Error(QStringLiteral("no column ") + name, Failure::Other);
}

// The engine converts the value: SQL NULL reads as 0.
long long Statement::ColumnInt(const QString& name) const {
    return sqlite3_column_int64(stmt_, ColumnIndex(name));
}

QString Statement::ColumnText(const QString& name) const {
    const int i = ColumnIndex(name);
    // The text is fetched before its length, since fetching may convert the value to UTF-8 and the
    // length must count the converted bytes. SQL NULL gives a null QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, i));
}

} // namespace plat::sqlite
