#pragma once
// An SQLite connection over the C API on a private in-memory database. It opens itself on
// first use; the database starts empty and is gone when the connection closes. Extension
// loading is always off. Every engine error throws plat::sqlite::Error with the engine's message.
#include "platform/text/Exception.h"

#include <QString>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace plat::sqlite {

// What a statement asks to do, with the engine's codes.
enum class AuthAction {
    CreateIndex = 1,
    CreateTable = 2,
    CreateTempIndex = 3,
    CreateTempTable = 4,
    CreateTempTrigger = 5,
    CreateTempView = 6,
    CreateTrigger = 7,
    CreateView = 8,
    Delete = 9,
    DropIndex = 10,
    DropTable = 11,
    DropTempIndex = 12,
    DropTempTable = 13,
    DropTempTrigger = 14,
    DropTempView = 15,
    DropTrigger = 16,
    DropView = 17,
    Insert = 18,
    Pragma = 19,
    Read = 20,
    Select = 21,
    Transaction = 22,
    Update = 23,
    Attach = 24,
    Detach = 25,
    AlterTable = 26,
    Reindex = 27,
    Analyze = 28,
    CreateVTable = 29,
    DropVTable = 30,
    Function = 31,
    Savepoint = 32,
    Recursive = 33,
};

// One question of the authorizer while a statement is prepared. The meaning of arg1 and arg2
// depends on the action (table and column for Read, index and table for CreateIndex, pragma
// name and value for Pragma, file name for Attach, function name in arg2 for Function); an
// argument the engine does not give is null (QString::isNull()).
struct AuthRequest {
    AuthAction action;
    QString arg1;
    QString arg2;
    QString database; // "main", "temp", an attached name, or null
    QString trigger;  // the trigger or view that causes the access, or null
};

// True allows the access; false makes the statement fail with "not authorized".
using Authorizer = std::function<bool(const AuthRequest&)>;

// Why a statement failed, as far as the caller's limits tell it.
enum class Failure {
    Other,        // any other error of the engine
    Interrupted,  // the engine was asked to stop the statement
    DatabaseFull, // the database reached its size cap
    OutOfMemory,  // the heap limit (or the machine) refused memory
    TooBig,       // a text, blob or row above the length limit
    NulInText,    // the SQL text holds a NUL character, where the engine stops reading
};

// The exception of every failure of the connection.
class Error : public Exception {
  public:
    Error(QString message, Failure failure) : Exception(std::move(message)), failure_(failure) {}
    Failure failure() const { return failure_; }

  private:
    Failure failure_;
};

// While it lives, the most memory the engine may hold at once, for every connection of the
// process together (their in-memory databases included): above it an allocation fails
// (Failure::OutOfMemory). The limits that were set before come back at its end.
class ScopedHeapLimit {
  public:
    explicit ScopedHeapLimit(long long bytes);
    ~ScopedHeapLimit();
    ScopedHeapLimit(const ScopedHeapLimit&) = delete;
    ScopedHeapLimit& operator=(const ScopedHeapLimit&) = delete;

  private:
    long long hard_;
    long long soft_;
};

class Statement;

// The bytes of a database file, as Connection::Image gives them.
class DatabaseImage {
  public:
    const char* data() const { return reinterpret_cast<const char*>(data_); }
    long long size() const { return size_; }

  private:
    friend class Connection;
    std::unique_ptr<unsigned char, void (*)(void*)> owned_{nullptr, nullptr};
    const unsigned char* data_ = nullptr;
    long long size_ = 0;
};

class Connection {
  public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the in-memory database when it is not open yet.
    void Open();
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    // Runs every statement of the text in order (rows of queries are read and dropped). The
    // statements before a failing one stay done. A text that holds a NUL character, where the
    // engine stops reading, fails before any of it runs (Failure::NulInText).
    void ExecSQL(const QString& sql);
    // True between a BEGIN and its COMMIT or ROLLBACK.
    bool InTransaction() const;

    // The database as the bytes of its file (none for a database never written): the engine's
    // own memory when it holds them in one piece (a database made by Restore), valid until the
    // next statement, else a copy.
    DatabaseImage Image();
    // Replaces the database by the one whose file holds these bytes, in memory that grows with
    // it, on a new handle of the engine (handle() changes). The options of the connection stay,
    // the size cap included. Throws when the engine refuses the bytes, and the database stays as
    // it was.
    void Restore(const char* data, long long size);

    // Consulted for every statement prepared from now on; an empty function removes it.
    void SetAuthorizer(Authorizer authorizer);
    // SQLITE_DBCONFIG_DEFENSIVE: no writable schema, no writes to shadow tables and the like.
    // Kept for a later open as well.
    void SetDefensive(bool on);
    bool Defensive() const;

    // The limits below are kept for a later open as well.
    // The largest text, blob or row in bytes (Failure::TooBig above it); 0 for the engine's own.
    void SetLengthLimit(int bytes);
    // The largest size of the database in bytes, in whole pages (Failure::DatabaseFull when it is
    // reached); 0 for the engine's own. A cap below the present size holds the present size.
    void SetMaxDatabaseSize(long long bytes);
    // Temporary tables and the sorts of large results in memory, under the heap limit, instead of
    // temporary files. This and SetMaxDatabaseSize throw when the engine refuses the change.
    void SetTempStoreInMemory(bool on);

    sqlite3* handle() const { return db_; }

  private:
    friend class Statement;
    static int AuthorizerThunk(void* self, int action, const char* a1, const char* a2, const char* db,
                               const char* trigger);
    [[noreturn]] void ThrowEngineError(int rc) const;
    void ApplyOptions();
    void ApplyDefensive();
    void ApplyLengthLimit();
    void ApplyMaxDatabaseSize();
    void ApplyTempStore();
    void ApplyAuthorizer();
    // The program's own statements: the authorizer does not see them.
    void Pragma(const char* sql);
    long long PragmaValue(const char* sql);
    class Unchecked {
      public:
        explicit Unchecked(Connection& connection);
        ~Unchecked();

      private:
        Connection& connection_;
    };

    sqlite3* db_ = nullptr;
    Authorizer authorizer_;
    bool defensive_ = false;
    int lengthLimit_ = 0;
    long long maxDatabaseSize_ = 0;
    bool tempInMemory_ = false;
    // The engine's own values, read at the open.
    int defaultLengthLimit_ = 0;
    long long defaultMaxPageCount_ = 0;
};

// One prepared statement of the connection (which opens itself for it). Parameters are bound by
// name (":name"); Step returns true for each row.
class Statement {
  public:
    Statement(Connection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void BindText(const QString& name, const QString& value);
    bool Step();
    // A column of the current row by its name; throws when the statement has no such column.
    long long ColumnInt(const QString& name) const;
    QString ColumnText(const QString& name) const;

  private:
    int ColumnIndex(const QString& name) const;

    Connection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace plat::sqlite
