#include "platform/mysql/MySqlConnection.h"
#include "platform/text/Exception.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/core/TestDatabase.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <mysql.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The server started by tools/test-db; its settings come from DIR/env.
class MySqlConnectionTest : public testing::Test {
  protected:
    void SetUp() override {
        const auto settings = testsupport::ReadTestDatabaseSettings();
        ASSERT_TRUE(settings);
        s_ = *settings;
    }

    void Configure(plat::MySqlConnection& c, const QString& host, const QString& password) const {
        c.SetParam("HostName", host);
        c.SetParam("Database", s_.database);
        c.SetParam("User_Name", s_.user);
        c.SetParam("Password", password);
    }

    // The host part and port of the test server's HostName.
    QString ServerPort() const { return s_.host.section(QLatin1Char(':'), -1); }

    // Returns the first row as text, or an empty list when there is none. A failed query is
    // recorded with ADD_FAILURE because a fatal assertion cannot be used in a function that
    // returns a value.
    static QStringList QueryRow(plat::MySqlConnection& c, const char* sql) {
        QStringList row;
        if (mysql_query(c.handle(), sql) != 0) {
            ADD_FAILURE() << sql << ": " << mysql_error(c.handle());
            return row;
        }
        MYSQL_RES* res = mysql_store_result(c.handle());
        // A null result also comes from a statement that yields no result set.
        if (!res)
            return row;
        if (MYSQL_ROW r = mysql_fetch_row(res)) {
            // The lengths keep values with embedded zero bytes whole; a NULL column has length 0
            // and becomes an empty string.
            const unsigned long* lengths = mysql_fetch_lengths(res);
            for (unsigned i = 0; i < mysql_num_fields(res); ++i)
                row << QString::fromUtf8(r[i], static_cast<qsizetype>(lengths[i]));
        }
        // The strings in row are copies, so the result can be released before returning.
        mysql_free_result(res);
        return row;
    }

    testsupport::TestDatabaseSettings s_;
};

TEST_F(MySqlConnectionTest, ConnectsOverTcpWithEveryHostForm) {
    const QString port = ServerPort();
    // "localhost" must still mean TCP to the given port, not the default local socket.
    for (const QString& host :
         {s_.host, QStringLiteral("[127.0.0.1]:") + port, QStringLiteral("localhost:") + port}) {
        plat::MySqlConnection c;
        Configure(c, host, s_.password);
        ASSERT_NO_THROW(c.Open()) << host.toStdString();
        ASSERT_TRUE(c.IsOpen());
        const QStringList row = QueryRow(c, "SELECT DATABASE(), CURRENT_USER(), @@port");
        EXPECT_EQ(row, QStringList({s_.database, s_.user + QStringLiteral("@127.0.0.1"), port}))
            << host.toStdString();
    }
}

TEST_F(MySqlConnectionTest, TextTravelsAsUtf8mb4) {
    plat::MySqlConnection c;
    Configure(c, s_.host, s_.password);
    c.Open();
    EXPECT_STREQ(mysql_character_set_name(c.handle()), "utf8mb4");
    // A character outside the BMP survives only a four-byte UTF-8 connection.
    EXPECT_EQ(QueryRow(c, "SELECT '日本語 \xF0\x9F\x98\x80'"),
              QStringList{QString::fromUtf8("日本語 \xF0\x9F\x98\x80")});
}

TEST_F(MySqlConnectionTest, ParameterLinesOfTheMainWindowOpen) {
    plat::MySqlConnection c;
    // The lines start with empty host, database, user and password entries, which Configure then
    // fills in by name. Entries such as BlobSize and FetchAll stay in the list and must not stop
    // Open.
    c.SetParamLines({"BlobSize=-1", "HostName=", "DataBase=", "DriverName=DevartMySQLDirect",
                     "User_Name=", "Password=", "LongStrings=True", "FetchAll=True"});
    Configure(c, s_.host, s_.password);
    ASSERT_NO_THROW(c.Open());
    EXPECT_EQ(QueryRow(c, "SELECT DATABASE()"), QStringList{s_.database});
}

TEST_F(MySqlConnectionTest, WrongPasswordFailsWithTheDriversMessage) {
    const QString wrong = QStringLiteral("Wrong-Pass-7f3a9c");
    plat::MySqlConnection c;
    Configure(c, s_.host, wrong);
    try {
        c.Open();
        FAIL() << "a wrong password was accepted";
    } catch (const plat::Exception& e) {
        // The message must be the server's own and name the user, which helps in finding the
        // cause, yet leave out the password that was tried.
        EXPECT_TRUE(e.message().contains(QStringLiteral("Access denied"))) << e.what();
        EXPECT_TRUE(e.message().contains(s_.user)) << e.what();
        EXPECT_FALSE(e.message().contains(wrong)) << e.what();
    }
    EXPECT_FALSE(c.IsOpen());
    // A failed Open must leave no half-made handle behind, since the same object is opened again
    // below.
    EXPECT_EQ(c.handle(), nullptr);
    // The right password afterwards still connects.
    c.SetParam("Password", s_.password);
    ASSERT_NO_THROW(c.Open());
    EXPECT_TRUE(c.IsOpen());
}

TEST_F(MySqlConnectionTest, RefusedPortFails) {
    // A socket bound but not listening holds the port, so the connection is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    // The zeroed port asks the system to pick a free one; getsockname then reads back which it
    // was, in network byte order.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const QString host = QStringLiteral("127.0.0.1:%1").arg(ntohs(addr.sin_port));

    plat::MySqlConnection c;
    Configure(c, host, s_.password);
    try {
        c.Open();
        // Not FAIL, which would return from the test and skip closing the socket below.
        ADD_FAILURE() << "connected to a port nobody listens on";
    } catch (const plat::Exception& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Can't connect"))) << e.what();
        EXPECT_FALSE(e.message().contains(s_.password)) << e.what();
    }
    EXPECT_FALSE(c.IsOpen());
    ::close(fd);
}

// The connect that a descriptor can stop answers as the plain one does, and its connection
// serves the blocking calls that follow. A refused port is named by its own error number
// (111), where the plain connect gives the number of its connect in progress (115).
TEST_F(MySqlConnectionTest, AStoppableConnectAnswersAsThePlainOne) {
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(stop, 0);
    const QString refused = QStringLiteral("127.0.0.1:%1").arg(testsupport::UnusedLoopbackPort());
    const struct {
        QString host;
        QString password;
        const char* stoppableDiffers; // what the stoppable one gives where it differs
    } cases[] = {
        {s_.host, s_.password, nullptr},
        {s_.host, QStringLiteral("Wrong-Pass-7f3a9c"), nullptr},
        {refused, s_.password, "Can't connect to server on '127.0.0.1' (111)"},
    };
    for (const auto& c : cases) {
        std::string plain, stoppable;
        for (const int fd : {-1, stop}) {
            plat::MySqlConnection connection;
            Configure(connection, c.host, c.password);
            std::string& outcome = fd < 0 ? plain : stoppable;
            try {
                connection.Open(fd);
                outcome = QueryRow(connection, "SELECT 40 + 2").join(u',').toStdString();
            } catch (const plat::Exception& e) {
                outcome = e.message().toStdString();
            }
        }
        EXPECT_FALSE(plain.empty());
        EXPECT_EQ(stoppable, c.stoppableDiffers ? c.stoppableDiffers : plain) << c.host.toStdString();
    }
    ::close(stop);
}

// A server that accepts and never greets: the connect ends the moment the descriptor says so.
TEST_F(MySqlConnectionTest, AConnectToASilentServerEndsWhenStopped) {
    quint16 port = 0;
    const int listener = testsupport::ListenOnLoopback(&port);
    ASSERT_GE(listener, 0);
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(stop, 0);
    std::thread stopper([&] {
        // Once the connection waits in the listener's backlog.
        if (testsupport::WaitReadable(listener, 30000)) {
            const std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(stop, &one, sizeof one);
        }
    });
    plat::MySqlConnection c;
    Configure(c, QStringLiteral("127.0.0.1:%1").arg(port), s_.password);
    try {
        c.Open(stop);
        ADD_FAILURE() << "a silent server connected";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.message(), "the connection to the database server was stopped");
    }
    stopper.join();
    EXPECT_FALSE(c.IsOpen());
    ::close(stop);
    ::close(listener);
}

TEST_F(MySqlConnectionTest, CloseIsIdempotentAndTheConnectionReopens) {
    plat::MySqlConnection c;
    // Closing a connection that was never opened must do nothing.
    c.Close();
    Configure(c, s_.host, s_.password);
    c.Open();
    st_mysql* first = c.handle();
    // Opening an open connection keeps it.
    c.Open();
    // The same pointer proves that the second Open did not reconnect, which would have lost the
    // session's state.
    EXPECT_EQ(c.handle(), first);
    c.Close();
    EXPECT_FALSE(c.IsOpen());
    c.Close();
    EXPECT_FALSE(c.IsOpen());
    c.Open();
    EXPECT_TRUE(c.IsOpen());
    EXPECT_EQ(QueryRow(c, "SELECT 1"), QStringList{"1"});
}

} // namespace
