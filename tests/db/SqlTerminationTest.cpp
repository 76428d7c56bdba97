// A termination request while an SQL script runs: the running statement ends on the server
// and no later piece runs. The request is process-wide, so each case runs in its own process
// (ctest starts one per case).
#include "platform/mysql/MySqlConnection.h"
#include "platform/process/Termination.h"
#include "platform/text/Exception.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/core/BrowserFixture.h"
#include "tests/support/core/TestDatabase.h"
#include "tests/support/scripts/SqlEngineFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kSep = QStringLiteral("\r\n/*------------------------------*/\r\n");
const QString kStopLine = QStringLiteral("MySQL1->ExecuteSQL:Error the script was stopped by the termination "
                                         "request SQL=");

// The statement that the server thread runs now, empty when it runs none.
QString RunningStatement(plat::MySqlConnection& observer, unsigned long threadId) {
    plat::MySqlResult r = observer.Query(
        QStringLiteral("SELECT COALESCE(INFO, '') FROM information_schema.PROCESSLIST WHERE ID = %1")
            .arg(threadId));
    return r.Next() ? r.Value(0) : QString();
}

// The statements the server runs now whose text holds the marker.
int StatementsNaming(plat::MySqlConnection& observer, const QString& marker) {
    plat::MySqlResult r = observer.Query(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                        "WHERE INFO LIKE '%%1%' AND ID <> CONNECTION_ID()")
                                             .arg(marker));
    return r.Next() ? r.Value(0).toInt() : -1;
}

// Waits until the server thread runs the statement (or 10 s pass).
void WaitUntilRunning(plat::MySqlConnection& observer, unsigned long threadId, const QString& statement) {
    for (int i = 0; i < 200 && RunningStatement(observer, threadId) != statement; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Forwards the first connection to the test server and then stops listening, so a second
// connection to it is refused.
class OneConnectionProxy {
  public:
    OneConnectionProxy() : listenFd_(testsupport::ListenOnLoopback(&port)) {
        const auto db = testsupport::ReadTestDatabaseSettings();
        const plat::MySqlHostPort server = plat::SplitMySqlHostName(db ? db->host : QString());
        thread_ = std::thread([this, server] {
            const int client = ::accept(listenFd_, nullptr, nullptr);
            ::close(listenFd_);
            if (client < 0)
                return;
            const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(quint16(server.port));
            ::inet_pton(AF_INET, server.host.toLatin1().constData(), &addr.sin_addr);
            if (::connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
                char buf[16384];
                while (::poll(fds, 2, 60000) > 0) {
                    const int from = fds[0].revents ? 0 : 1;
                    const long n = ::recv(fds[from].fd, buf, sizeof buf, 0);
                    if (n <= 0 || !testsupport::WriteAllTo(fds[1 - from].fd, QByteArrayView(buf, n)))
                        break;
                }
            }
            ::close(upstream);
            ::close(client);
        });
    }
    ~OneConnectionProxy() { thread_.join(); }
    quint16 port = 0;

  private:
    int listenFd_;
    std::thread thread_;
};

class SqlTermination : public testsupport::SqlEngineFixture {
  protected:
    void SetUp() override {
        SqlEngineFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(testsupport::OpenTestDatabase(observer));
        db.Execute("CREATE TEMPORARY TABLE mark (v VARCHAR(20))");
        plat::MySqlResult id = db.Query("SELECT CONNECTION_ID()");
        ASSERT_TRUE(id.Next());
        threadId = id.Value(0).toULong();
    }
    QStringList Marks() {
        QStringList out;
        plat::MySqlResult r = db.Query("SELECT v FROM mark");
        while (r.Next())
            out << r.Value(0);
        return out;
    }

    plat::MySqlConnection observer;
    unsigned long threadId = 0;
};

} // namespace

TEST_F(SqlTermination, ARequestDuringASleepKillsItOnTheServerAndRunsNoLaterPiece) {
    // The request comes from another thread once the server runs the sleep, as the signal does.
    std::thread requester([this] {
        WaitUntilRunning(observer, threadId, "SELECT SLEEP(300)");
        plat::RequestTermination();
    });
    QElapsedTimer clock;
    clock.start();
    const int result = engine.ExecuteSQL("INSERT INTO mark VALUES ('before')" + kSep + "SELECT SLEEP(300)" +
                                         kSep + "INSERT INTO mark VALUES ('after')");
    const qint64 took = clock.elapsed();
    requester.join();
    EXPECT_EQ(result, 1);
    // Ends well within the sleep, where it used to wait all of it and run the last piece.
    EXPECT_LT(took, 60000);
    EXPECT_EQ(Marks(), QStringList{"before"});
    EXPECT_EQ(RunningStatement(observer, threadId), QString());
    // A select's text is not trimmed after its second expansion: the line break stays.
    EXPECT_EQ(host.log.last(), kStopLine + "SELECT SLEEP(300)\r\n") << host.log.join('\n').toStdString();
    EXPECT_FALSE(host.log.contains("MySQL1->ExecuteSQL:End"));
}

TEST_F(SqlTermination, ARequestBetweenPiecesStartsNoFurtherPiece) {
    int pumps = 0;
    host.onPump = [&] {
        if (++pumps == 2) // the pump before the second piece
            plat::RequestTermination();
    };
    EXPECT_EQ(engine.ExecuteSQL("INSERT INTO mark VALUES ('before')" + kSep +
                                "INSERT INTO mark VALUES ('after')" + kSep + "SELECT 'x' AS tok_after"),
              1);
    EXPECT_EQ(Marks(), QStringList{"before"});
    EXPECT_FALSE(HasToken("tok_after"));
    EXPECT_EQ(host.log.last(), kStopLine + "INSERT INTO mark VALUES ('before')");
    // A run that starts once the request came runs nothing.
    host.log.clear();
    EXPECT_EQ(engine.ExecuteSQL("INSERT INTO mark VALUES ('later')"), 1);
    EXPECT_EQ(Marks(), QStringList{"before"});
}

TEST_F(SqlTermination, ARequestAmongTheRowsKillsTheStatementAndReadsNoFurtherRow) {
    const QString select =
        QStringLiteral("select seq AS tok_n, REPEAT('x', 1000) AS v FROM seq_1_to_10000000");
    host.onPump = [&] {
        if (tokens.GetToken("tok_n") == QLatin1String("10"))
            plat::RequestTermination();
    };
    EXPECT_EQ(engine.ExecuteSQL(select + kSep + "INSERT INTO mark VALUES ('after')"), 1);
    EXPECT_EQ(tokens.GetToken("tok_n"), "10");
    EXPECT_EQ(host.log.last().toStdString(), (kStopLine + select + "\r\n").toStdString());
    EXPECT_EQ(RunningStatement(observer, threadId), QString());
    EXPECT_TRUE(Marks().isEmpty());
}

TEST(MySqlCancel, WhenTheServerCannotBeAskedTheSocketIsShutAndTheWaitingCallReturns) {
    OneConnectionProxy proxy;
    plat::MySqlConnection observer;
    ASSERT_TRUE(testsupport::OpenTestDatabase(observer));
    plat::MySqlConnection db;
    db.SetParamLines(observer.ParamLines());
    db.SetParam("HostName", QStringLiteral("127.0.0.1:%1").arg(proxy.port));
    db.Open();
    plat::MySqlResult id = db.Query("SELECT CONNECTION_ID()");
    ASSERT_TRUE(id.Next());
    const unsigned long threadId = id.Value(0).toULong();
    std::thread canceller([&] {
        WaitUntilRunning(observer, threadId, "SELECT SLEEP(300)");
        db.CancelRunningQuery();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(db.Query("SELECT SLEEP(300)"), plat::Exception);
    EXPECT_LT(clock.elapsed(), 60000);
    canceller.join();
    // The server has not heard of it: end its sleep here.
    observer.Execute(QStringLiteral("KILL QUERY %1").arg(threadId));
}

// The real program, a page that runs the script file, and SIGTERM while the sleep runs.
TEST(SqlTerminationProgram, SigtermDuringASleepingPieceEndsTheProgramInOrderWithoutTheLaterPiece) {
    plat::MySqlConnection observer;
    ASSERT_TRUE(testsupport::OpenTestDatabase(observer));
    // A table of its own: the program's connection and this one share it.
    const QString table = QStringLiteral("mark_%1").arg(::getpid());
    observer.Execute("DROP TABLE IF EXISTS " + table);
    observer.Execute("CREATE TABLE " + table + " (v VARCHAR(20))");
    const auto marks = [&] {
        QStringList out;
        plat::MySqlResult r = observer.Query("SELECT v FROM " + table);
        while (r.Next())
            out << r.Value(0);
        return out;
    };

    testsupport::FakeHttpServer pages;
    pages.SetReply("/page.html", testsupport::HtmlPage("<html><body><script>window.external.ExecuteNative("
                                                       "'execSQLFile=slow.sql');</script></body></html>"));
    testsupport::BrowserFixture f;
    const auto db = testsupport::ReadTestDatabaseSettings();
    ASSERT_TRUE(db);
    f.dir.write("config.ini", f.dir.read("config.ini") + testsupport::DatabaseSection(*db));
    f.dir.write("include/slow.sql",
                ("INSERT INTO " + table + " VALUES ('before')" + kSep + "SELECT SLEEP(300) FROM " + table +
                 kSep + "INSERT INTO " + table + " VALUES ('after')")
                    .toUtf8());
    f.dir.write("cmd.txt", (pages.Url("/page.html") + "\r\nsleep 60000\r\n").toUtf8());
    QProcess program;
    f.startProgram(program);
    ASSERT_TRUE(testsupport::BrowserFixture::pumpUntil(
        [&] { return StatementsNaming(observer, "SLEEP(300) FROM " + table) == 1; }, 60000))
        << f.logText().toStdString();
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(120000)) << f.logText().toStdString();
    // Well within the sleep, where the program used to wait for all of it.
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(marks(), QStringList{"before"});
    EXPECT_EQ(StatementsNaming(observer, "SLEEP(300) FROM " + table), 0);
    const QString log = f.logText();
    EXPECT_TRUE(log.contains(kStopLine + "SELECT SLEEP(300) FROM " + table)) << log.toStdString();
    EXPECT_FALSE(log.contains("INSERT INTO " + table + " VALUES ('after')")) << log.toStdString();
    EXPECT_TRUE(f.dir.read("config.ini").contains("[Position]")); // the close ran in order
    EXPECT_FALSE(f.browserOfProfileRuns());
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
    observer.Execute("DROP TABLE IF EXISTS " + table);
}
