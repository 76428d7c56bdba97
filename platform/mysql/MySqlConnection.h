#pragma once
// A MySQL/MariaDB connection over MariaDB Connector/C with the four named parameters
// HostName, Database, User_Name and Password. HostName may carry a port as
// "host:port" (default 3306).
#include "platform/mysql/MySqlResult.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

struct st_mysql;

namespace plat {

struct MySqlHostPort {
    QString host;
    unsigned port = 3306;
};

// Splits a HostName value: "host", "host:port", "[v6]" or "[v6]:port"; a bare IPv6
// literal (several colons) has no port. Throws plat::Exception for a port that is not
// a number from 1 to 65535.
MySqlHostPort SplitMySqlHostName(const QString& hostName);

class MySqlConnection {
  public:
    MySqlConnection();
    ~MySqlConnection();
    MySqlConnection(const MySqlConnection&) = delete;
    MySqlConnection& operator=(const MySqlConnection&) = delete;

    // Parameter lines "Name=value" in order; setting an empty value removes the line.
    void SetParam(const QString& name, const QString& value);
    QString Param(const QString& name) const;
    const QStringList& ParamLines() const { return params_; }
    void SetParamLines(const QStringList& lines) { params_ = lines; }

    // Connects with the parameters (UTF-8 character set); throws plat::Exception with
    // the driver's message when the server cannot be reached or refuses the login. stopFd,
    // when given (>= 0), ends the connect the moment it becomes readable: the exception then
    // says the connection was stopped.
    void Open(int stopFd = -1);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    st_mysql* handle() const { return db_; }

    // Runs one statement. Result sets it returns are read and dropped, so the next
    // statement finds the connection ready. Throws plat::Exception with the server's
    // message on failure or when the connection is not open. refuse, when given, is asked
    // just before the statement is sent, under the lock CancelRunningQuery takes: true
    // throws and sends nothing, so a cancel that made it true can miss no statement.
    void Execute(const QString& sql, const std::function<bool()>& refuse = {});
    // Runs one statement and returns its first result set, fetched whole (no columns
    // for a statement that returns none); further result sets are dropped. Throws as
    // Execute does.
    MySqlResult Query(const QString& sql, const std::function<bool()>& refuse = {});
    // The same, but the result set's rows are read as they arrive, so memory does not grow
    // with the result. Until its last row is read or it is destroyed (which reads and drops
    // the rest) the statement runs: CancelRunningQuery ends it, and any other statement on
    // the connection, or Close, first reads the rows still to come into the result.
    MySqlResult Stream(const QString& sql, const std::function<bool()>& refuse = {});
    // Ends the statement running on this connection now; callable from any thread. The
    // server is asked over a second connection to kill it; when that cannot be done the
    // socket is shut down, so the waiting call returns either way (with an error). Does
    // nothing when no statement runs.
    void CancelRunningQuery();
    // The text escaped for a quoted string literal by the connection's own rules
    // (character set and SQL mode). Throws when the connection is not open.
    QString Escape(const QString& text) const;

  private:
    friend class MySqlResult;
    // Marks the end of a statement (running_ false) unless kept.
    struct RunningEnd {
        MySqlConnection& c;
        bool keep = false;
        ~RunningEnd();
    };

    void RequireOpen() const;
    [[noreturn]] void ThrowServerError() const;
    void Send(const QString& sql, const std::function<bool()>& refuse);
    void DropRemainingResults();
    // The open streamed result, if any, reads its remaining rows so the connection is free.
    void ReadStreamAhead();
    // Called by the streamed result at its end: further result sets are dropped (when the
    // first ended without an error) and the statement no longer runs.
    void StreamEnded(bool dropResults) noexcept;

    QStringList params_;
    st_mysql* db_ = nullptr;
    MySqlResult* stream_ = nullptr; // the streamed result whose rows are still to come
    // What CancelRunningQuery reads from another thread, under lock_: whether a statement
    // runs, and the parameters, server thread id and socket of the open connection.
    std::mutex lock_;
    bool running_ = false;
    QStringList openParams_;
    unsigned long threadId_ = 0;
    int socket_ = -1;
};

} // namespace plat
