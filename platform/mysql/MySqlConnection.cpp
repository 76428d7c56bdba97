#include "platform/mysql/MySqlConnection.h"

#include "platform/text/Exception.h"

#include <cerrno>
#include <mutex>
#include <mysql.h>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace plat {

namespace {

constexpr unsigned kDefaultPort = 3306;
constexpr unsigned kConnectTimeoutSeconds = 10;
// Each read or write waits this long for the server before the call fails, so a dead
// server cannot hang a query for ever; long statements still have ample time.
constexpr unsigned kReadTimeoutSeconds = 600;
constexpr unsigned kWriteTimeoutSeconds = 600;
// The server waits as long for this side to take a streamed result's rows, which the
// script reads one by one with its own work in between.
constexpr const char* kSessionSetup = "SET SESSION net_write_timeout = 600";
// The second connection that kills a running statement gives up soon: the socket is then
// shut instead.
constexpr unsigned kCancelTimeoutSeconds = 5;

void InitLibraryOnce() {
    // mysql_init would do this itself, but not thread-safely.
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// The name part of a "Name=value" line.
QStringView NameOf(const QString& line) {
    // The first '=' divides the line, so a value may itself contain '='. The view points into line
    // and must not outlive it.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QStringView(line) : QStringView(line).left(eq);
}

qsizetype IndexOfName(const QStringList& lines, const QString& name) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Case is ignored, so "hostname" finds "HostName".
        if (NameOf(lines[i]).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

unsigned ParsePort(QStringView text, const QString& hostName) {
    bool ok = false;
    const unsigned port = text.toUInt(&ok);
    // An empty text already fails the conversion, so front() is not reached for it. The digit test
    // refuses a sign, as in "+3306", which toUInt would accept.
    if (!ok || port == 0 || port > 65535 || !text.front().isDigit())
        throw Exception(QStringLiteral("Invalid port in HostName \"%1\"").arg(hostName));
    return port;
}

} // namespace

// "db:3307" gives db and 3307, "[::1]:3307" gives ::1 and 3307, and a name without a port gets the
// default. A colon with nothing after it throws.
MySqlHostPort SplitMySqlHostName(const QString& hostName) {
    MySqlHostPort out;
    out.port = kDefaultPort;
    if (hostName.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostName.indexOf(QLatin1Char(']'));
        if (close < 0)
            throw Exception(QStringLiteral("Invalid HostName \"%1\"").arg(hostName));
        // For "[::1]" the bracket closes at 4, so three characters are taken from position 1.
        out.host = hostName.mid(1, close - 1);
        const QStringView rest = QStringView(hostName).mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                throw Exception(QStringLiteral("Invalid HostName \"%1\"").arg(hostName));
            out.port = ParsePort(rest.mid(1), hostName);
        }
        return out;
    }
    const qsizetype colon = hostName.indexOf(QLatin1Char(':'));
    // More than one colon means a bare IPv6 address such as ::1, which cannot carry a port without
    // brackets.
    if (colon < 0 || hostName.indexOf(QLatin1Char(':'), colon + 1) >= 0) {
        out.host = hostName;
        return out;
    }
    out.host = hostName.left(colon);
    out.port = ParsePort(QStringView(hostName).mid(colon + 1), hostName);
    return out;
}

namespace {

// A missing name and a line without '=' both give an empty string, so callers cannot tell them
// apart.
QString ValueOf(const QStringList& lines, const QString& name) {
    const qsizetype at = IndexOfName(lines, name);
    if (at < 0)
        return QString();
    const QString& line = lines[at];
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

const QString kConnectStopped = QStringLiteral("the connection to the database server was stopped");

// What the driver waits for, as poll's events, and what poll saw, as the driver's flags.
short PollEventsOf(int status) {
    return short(((status & MYSQL_WAIT_READ) ? POLLIN : 0) | ((status & MYSQL_WAIT_WRITE) ? POLLOUT : 0) |
                 ((status & MYSQL_WAIT_EXCEPT) ? POLLPRI : 0));
}

int ReadyOf(short revents, bool timedOut) {
    int ready = timedOut ? MYSQL_WAIT_TIMEOUT : 0;
    // A closed or failed socket is reported as ready both ways, so the driver reads its end.
    if (revents & (POLLIN | POLLHUP | POLLERR))
        ready |= MYSQL_WAIT_READ;
    if (revents & (POLLOUT | POLLHUP | POLLERR))
        ready |= MYSQL_WAIT_WRITE;
    if (revents & POLLPRI)
        ready |= MYSQL_WAIT_EXCEPT;
    return ready;
}

// The driver's connect, step by step: each of its waits (its own time-outs included) is a
// poll on its socket beside stopFd. False when stopFd became readable first: the socket is
// shut and the driver's connect ended, and db is still to be closed.
bool ConnectSteps(MYSQL* db, const char* host, const char* user, const char* password, const char* database,
                  unsigned port, int stopFd, bool* connected) {
    MYSQL* ret = nullptr;
    int status = mysql_real_connect_start(&ret, db, host, user, password, database, port, nullptr, 0);
    while (status != 0) {
        pollfd fds[2] = {{int(mysql_get_socket(db)), PollEventsOf(status), 0}, {stopFd, POLLIN, 0}};
        const int timeout = (status & MYSQL_WAIT_TIMEOUT) ? int(mysql_get_timeout_value_ms(db)) : -1;
        const int n = ::poll(fds, 2, timeout);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || fds[1].revents != 0) {
            // The driver's pending step fails at once on a shut socket, and so does every next.
            ::shutdown(fds[0].fd, SHUT_RDWR);
            for (int steps = 0; status != 0 && steps < 16; ++steps)
                status = mysql_real_connect_cont(
                    &ret, db,
                    status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT | MYSQL_WAIT_TIMEOUT));
            return false;
        }
        // A wait that timed out is named so, as the blocking connect names it.
        if (n == 0)
            errno = ETIMEDOUT;
        status = mysql_real_connect_cont(&ret, db, ReadyOf(fds[0].revents, n == 0));
    }
    *connected = ret != nullptr;
    return true;
}

// A connection made with the four parameters (UTF-8 character set); throws plat::Exception
// with the driver's message when the server cannot be reached or refuses the login. With a
// stopFd (>= 0) the connect also ends, with an exception, once that becomes readable.
MYSQL* Connect(const QStringList& params, unsigned connectTimeout, unsigned readTimeout,
               unsigned writeTimeout, int stopFd = -1) {
    const MySqlHostPort target = SplitMySqlHostName(ValueOf(params, QStringLiteral("HostName")));
    const QByteArray host = target.host.toUtf8();
    const QByteArray database = ValueOf(params, QStringLiteral("Database")).toUtf8();
    const QByteArray user = ValueOf(params, QStringLiteral("User_Name")).toUtf8();
    QByteArray password = ValueOf(params, QStringLiteral("Password")).toUtf8();

    InitLibraryOnce();
    MYSQL* db = mysql_init(nullptr);
    if (!db)
        throw Exception(QStringLiteral("Out of memory for the MySQL connection"));
    // Always TCP: a host named "localhost" must not silently mean the local socket,
    // which would ignore the port.
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(db, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(db, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(db, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_options(db, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
    mysql_options(db, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(db, MYSQL_INIT_COMMAND, kSessionSetup);

    const char* const hostName = host.isEmpty() ? nullptr : host.constData();
    const char* const databaseName = database.isEmpty() ? nullptr : database.constData();
    bool connected = false;
    bool stopped = false;
    if (stopFd >= 0) {
        mysql_options(db, MYSQL_OPT_NONBLOCK, nullptr);
        stopped = !ConnectSteps(db, hostName, user.constData(), password.constData(), databaseName,
                                target.port, stopFd, &connected);
    } else {
        connected = mysql_real_connect(db, hostName, user.constData(), password.constData(), databaseName,
                                       target.port, nullptr, 0) != nullptr;
    }
    password.fill('\0');
    if (stopped) {
        mysql_close(db);
        throw Exception(kConnectStopped);
    }
    if (!connected) {
        // The driver's text names the user and host, never the password.
        QString message = QString::fromUtf8(mysql_error(db));
        if (message.isEmpty())
            message = QStringLiteral("Cannot connect to the MySQL server at %1").arg(target.host);
        mysql_close(db);
        throw Exception(message);
    }
    return db;
}

} // namespace

MySqlConnection::MySqlConnection() = default;

MySqlConnection::~MySqlConnection() {
    Close();
}

// An empty value removes the parameter. A change does not touch an open connection; it counts from
// the next Open that connects.
void MySqlConnection::SetParam(const QString& name, const QString& value) {
    const qsizetype at = IndexOfName(params_, name);
    if (value.isEmpty()) {
        if (at >= 0)
            params_.removeAt(at);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (at >= 0)
        params_[at] = line;
    else
        params_.append(line);
}

QString MySqlConnection::Param(const QString& name) const {
    return ValueOf(params_, name);
}

void MySqlConnection::Open(int stopFd) {
    if (db_)
        return;
    MYSQL* db = Connect(params_, kConnectTimeoutSeconds, kReadTimeoutSeconds, kWriteTimeoutSeconds, stopFd);
    std::lock_guard guard(lock_);
    db_ = db;
    openParams_ = params_;
    threadId_ = mysql_thread_id(db);
    socket_ = int(mysql_get_socket(db));
}

void MySqlConnection::Close() {
    if (!db_)
        return;
    ReadStreamAhead();
    std::lock_guard guard(lock_);
    mysql_close(db_);
    db_ = nullptr;
    openParams_.clear();
    threadId_ = 0;
    socket_ = -1;
}

// Runs on another thread while Query waits. It copies what it needs under the lock and connects
// without it, so the statement can still finish in the meantime.
void MySqlConnection::CancelRunningQuery() {
    QStringList params;
    unsigned long threadId = 0;
    {
        std::lock_guard guard(lock_);
        if (!running_)
            return;
        params = openParams_;
        threadId = threadId_;
    }
    bool killed = false;
    try {
        MYSQL* killer = Connect(params, kCancelTimeoutSeconds, kCancelTimeoutSeconds, kCancelTimeoutSeconds);
        // The busy connection cannot carry this command, hence the second one. KILL QUERY ends the
        // statement but leaves its connection open.
        const QByteArray kill = "KILL QUERY " + QByteArray::number(qulonglong(threadId));
        killed = mysql_real_query(killer, kill.constData(), static_cast<unsigned long>(kill.size())) == 0;
        mysql_close(killer);
    } catch (const Exception&) {
    }
    if (killed)
        return;
    // The server cannot be asked: the blocked call at least returns.
    std::lock_guard guard(lock_);
    // Checked again because the lock was free meanwhile: the statement may have ended or the
    // connection been reopened under another thread id. shutdown wakes the blocked read but leaves
    // the descriptor for the driver to close.
    if (running_ && socket_ >= 0 && threadId_ == threadId)
        ::shutdown(socket_, SHUT_RDWR);
}

void MySqlConnection::RequireOpen() const {
    if (!db_)
        throw Exception(QStringLiteral("MySQL connection is not open"));
}

// Call it straight after the failing driver call, since the next call may overwrite the error. db_
// must be open.
void MySqlConnection::ThrowServerError() const {
    QString message = QString::fromUtf8(mysql_error(db_));
    if (message.isEmpty())
        message = QStringLiteral("MySQL error %1").arg(mysql_errno(db_));
    throw Exception(message);
}

void MySqlConnection::Send(const QString& sql, const std::function<bool()>& refuse) {
    RequireOpen();
    ReadStreamAhead();
    const QByteArray bytes = sql.toUtf8();
    {
        std::lock_guard guard(lock_);
        if (refuse && refuse())
            throw Exception(QStringLiteral("the statement was refused before it was sent"));
        if (mysql_send_query(db_, bytes.constData(), static_cast<unsigned long>(bytes.size())) != 0)
            ThrowServerError();
        running_ = true;
    }
    if (mysql_read_query_result(db_) != 0)
        ThrowServerError();
}

// Reads and frees every result set still waiting, so no statement leaves the
// connection "out of sync" for the next one.
void MySqlConnection::DropRemainingResults() {
    for (;;) {
        // Below zero there are no more results, zero means another one is ready, above zero is an
        // error.
        const int next = mysql_next_result(db_);
        if (next < 0)
            return;
        if (next > 0)
            ThrowServerError();
        // No result but a non-zero field count means rows were due and could not be read; with
        // zero fields the statement simply returned none.
        if (MYSQL_RES* result = mysql_store_result(db_))
            mysql_free_result(result);
        else if (mysql_field_count(db_) != 0)
            ThrowServerError();
    }
}

void MySqlConnection::Execute(const QString& sql, const std::function<bool()>& refuse) {
    Query(sql, refuse);
}

MySqlConnection::RunningEnd::~RunningEnd() {
    if (keep)
        return;
    std::lock_guard guard(c.lock_);
    c.running_ = false;
}

void MySqlConnection::ReadStreamAhead() {
    if (stream_)
        stream_->ReadRest();
}

void MySqlConnection::StreamEnded(bool dropResults) noexcept {
    RunningEnd runningEnd{*this};
    stream_ = nullptr;
    if (!dropResults)
        return;
    try {
        DropRemainingResults();
    } catch (const Exception&) {
        // The next statement meets the broken connection and reports it.
    }
}

MySqlResult MySqlConnection::Query(const QString& sql, const std::function<bool()>& refuse) {
    // From the send to the last result set a cancel may end the statement.
    RunningEnd runningEnd{*this};
    Send(sql, refuse);
    MYSQL_RES* stored = mysql_store_result(db_);
    if (!stored && mysql_field_count(db_) != 0)
        ThrowServerError();
    MySqlResult result(stored);
    DropRemainingResults();
    return result;
}

MySqlResult MySqlConnection::Stream(const QString& sql, const std::function<bool()>& refuse) {
    // From the send to the streamed result's end a cancel may end the statement.
    RunningEnd runningEnd{*this};
    Send(sql, refuse);
    MYSQL_RES* rows = mysql_use_result(db_);
    if (!rows) {
        if (mysql_field_count(db_) != 0)
            ThrowServerError();
        DropRemainingResults();
        return MySqlResult();
    }
    MySqlResult result(rows, this);
    stream_ = &result;
    runningEnd.keep = true;
    return result;
}

// Needs an open connection because the escaping depends on its character set. The quotes around
// the text are left to the caller.
QString MySqlConnection::Escape(const QString& text) const {
    RequireOpen();
    const QByteArray bytes = text.toUtf8();
    // At worst every byte gets a backslash, plus the terminator: 3 bytes need 7.
    std::vector<char> out(std::size_t(bytes.size()) * 2 + 1);
    const unsigned long length = mysql_real_escape_string(db_, out.data(), bytes.constData(),
                                                          static_cast<unsigned long>(bytes.size()));
    if (length == static_cast<unsigned long>(-1))
        ThrowServerError();
    return QString::fromUtf8(out.data(), qsizetype(length));
}

} // namespace plat
