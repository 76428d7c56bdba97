#include "platform/mysql/MySqlConnection.h"

#include "platform/text/Exception.h"

#include <mutex>
#include <mysql.h>
#include <vector>

namespace plat {

namespace {

constexpr unsigned kDefaultPort = 3306;
constexpr unsigned kConnectTimeoutSeconds = 10;
// Each read or write waits this long for the server before the call fails, so a dead
// server cannot hang a query for ever; long statements still have ample time.
constexpr unsigned kReadTimeoutSeconds = 600;
constexpr unsigned kWriteTimeoutSeconds = 600;

void InitLibraryOnce() {
    // mysql_init would do this itself, but not thread-safely.
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// The name part of a "Name=value" line.
QStringView NameOf(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QStringView(line) : QStringView(line).left(eq);
}

qsizetype IndexOfName(const QStringList& lines, const QString& name) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (NameOf(lines[i]).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

unsigned ParsePort(QStringView text, const QString& hostName) {
    bool ok = false;
    const unsigned port = text.toUInt(&ok);
    if (!ok || port == 0 || port > 65535 || !text.front().isDigit())
        throw Exception(QStringLiteral("Invalid port in HostName \"%1\"").arg(hostName));
    return port;
}

} // namespace

MySqlHostPort SplitMySqlHostName(const QString& hostName) {
    MySqlHostPort out;
    out.port = kDefaultPort;
    if (hostName.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostName.indexOf(QLatin1Char(']'));
        if (close < 0)
            throw Exception(QStringLiteral("Invalid HostName \"%1\"").arg(hostName));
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
    if (colon < 0 || hostName.indexOf(QLatin1Char(':'), colon + 1) >= 0) {
        out.host = hostName;
        return out;
    }
    out.host = hostName.left(colon);
    out.port = ParsePort(QStringView(hostName).mid(colon + 1), hostName);
    return out;
}

MySqlConnection::MySqlConnection() = default;

MySqlConnection::~MySqlConnection() {
    Close();
}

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
    const qsizetype at = IndexOfName(params_, name);
    if (at < 0)
        return QString();
    const QString& line = params_[at];
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

void MySqlConnection::Open() {
    if (db_)
        return;
    const MySqlHostPort target = SplitMySqlHostName(Param(QStringLiteral("HostName")));
    const QByteArray host = target.host.toUtf8();
    const QByteArray database = Param(QStringLiteral("Database")).toUtf8();
    const QByteArray user = Param(QStringLiteral("User_Name")).toUtf8();
    QByteArray password = Param(QStringLiteral("Password")).toUtf8();

    InitLibraryOnce();
    MYSQL* db = mysql_init(nullptr);
    if (!db)
        throw Exception(QStringLiteral("Out of memory for the MySQL connection"));
    // Always TCP: a host named "localhost" must not silently mean the local socket,
    // which would ignore the port.
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(db, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_options(db, MYSQL_OPT_CONNECT_TIMEOUT, &kConnectTimeoutSeconds);
    mysql_options(db, MYSQL_OPT_READ_TIMEOUT, &kReadTimeoutSeconds);
    mysql_options(db, MYSQL_OPT_WRITE_TIMEOUT, &kWriteTimeoutSeconds);
    mysql_options(db, MYSQL_SET_CHARSET_NAME, "utf8mb4");

    const bool connected =
        mysql_real_connect(db, host.isEmpty() ? nullptr : host.constData(), user.constData(),
                           password.constData(), database.isEmpty() ? nullptr : database.constData(),
                           target.port, nullptr, 0) != nullptr;
    password.fill('\0');
    if (!connected) {
        // The driver's text names the user and host, never the password.
        QString message = QString::fromUtf8(mysql_error(db));
        if (message.isEmpty())
            message = QStringLiteral("Cannot connect to the MySQL server at %1").arg(target.host);
        mysql_close(db);
        throw Exception(message);
    }
    db_ = db;
}

void MySqlConnection::Close() {
    if (!db_)
        return;
    mysql_close(db_);
    db_ = nullptr;
}

void MySqlConnection::RequireOpen() const {
    if (!db_)
        throw Exception(QStringLiteral("MySQL connection is not open"));
}

void MySqlConnection::ThrowServerError() const {
    QString message = QString::fromUtf8(mysql_error(db_));
    if (message.isEmpty())
        message = QStringLiteral("MySQL error %1").arg(mysql_errno(db_));
    throw Exception(message);
}

void MySqlConnection::Send(const QString& sql) {
    RequireOpen();
    const QByteArray bytes = sql.toUtf8();
    if (mysql_real_query(db_, bytes.constData(), static_cast<unsigned long>(bytes.size())) != 0)
        ThrowServerError();
}

// Reads and frees every result set still waiting, so no statement leaves the
// connection "out of sync" for the next one.
void MySqlConnection::DropRemainingResults() {
    for (;;) {
        const int next = mysql_next_result(db_);
        if (next < 0)
            return;
        if (next > 0)
            ThrowServerError();
        if (MYSQL_RES* result = mysql_store_result(db_))
            mysql_free_result(result);
        else if (mysql_field_count(db_) != 0)
            ThrowServerError();
    }
}

void MySqlConnection::Execute(const QString& sql) {
    Query(sql);
}

MySqlResult MySqlConnection::Query(const QString& sql) {
    Send(sql);
    MYSQL_RES* stored = mysql_store_result(db_);
    if (!stored && mysql_field_count(db_) != 0)
        ThrowServerError();
    MySqlResult result(stored);
    DropRemainingResults();
    return result;
}

QString MySqlConnection::Escape(const QString& text) const {
    RequireOpen();
    const QByteArray bytes = text.toUtf8();
    std::vector<char> out(std::size_t(bytes.size()) * 2 + 1);
    const unsigned long length = mysql_real_escape_string(db_, out.data(), bytes.constData(),
                                                          static_cast<unsigned long>(bytes.size()));
    if (length == static_cast<unsigned long>(-1))
        ThrowServerError();
    return QString::fromUtf8(out.data(), qsizetype(length));
}

} // namespace plat
