/*
 * Runs plat::sqlite::Connection against real SQLite databases and checks what it promises about
 * opening, failing, limits and replacing a database. A test makes its own Connection, sends SQL
 * through ExecSQL and judges the outcome with the helpers at the top: two read the state of the
 * database through a Statement, two turn a thrown exception into a value to compare. Options are
 * set before the first use as well as on an open connection, since both must take effect. The heap
 * limit is the exception to this isolation: it belongs to the whole process, so its test records
 * and compares the values around it.
 */
#include "platform/sqlite/SqliteConnection.h"
#include "platform/text/Exception.h"
#include "tests/support/Watchdog.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

using namespace std::chrono_literals;
using plat::sqlite::AuthAction;
using plat::sqlite::AuthRequest;
using plat::sqlite::Connection;
using plat::sqlite::Failure;
using plat::sqlite::Statement;

namespace {

// COUNT(*) without GROUP BY gives one row even when nothing matches, so Step() must succeed and a
// missing table reads as 0. The query is an ordinary statement on the connection: it opens a
// closed one and is put to an authorizer if one is set.
long long CountTables(Connection& db, const QString& name) {
    Statement q(db, "SELECT COUNT(*) AS cnt FROM sqlite_master WHERE type = 'table' AND name = :name");
    q.BindText("name", name);
    EXPECT_TRUE(q.Step());
    return q.ColumnInt("cnt");
}

struct Failed {
    QString message; // empty when the text ran
    // Also the value when nothing failed, so look at the message first to tell success from a
    // failure of this kind.
    Failure failure = Failure::Other;
};

// Catches only plat::sqlite::Error; an exception of another type leaves the helper and fails the
// test.
Failed FailureOf(Connection& db, const QString& sql) {
    try {
        db.ExecSQL(sql);
    } catch (const plat::sqlite::Error& e) {
        return {e.message(), e.failure()};
    }
    return {};
}

long long DatabaseBytes(Connection& db) {
    Statement q(db, "SELECT page_count * page_size AS bytes FROM pragma_page_count, pragma_page_size");
    EXPECT_TRUE(q.Step());
    return q.ColumnInt("bytes");
}

// Like FailureOf, but catches plat::Exception and keeps the text alone; an empty result means that
// the whole text ran.
QString ErrorOf(Connection& db, const QString& sql) {
    try {
        db.ExecSQL(sql);
    } catch (const plat::Exception& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(SqliteConnection, OpensOnFirstUseAndEveryConnectionStartsEmpty) {
    Connection first;
    EXPECT_FALSE(first.IsOpen());
    // This query is the first use, and it is what opens the connection.
    EXPECT_EQ(CountTables(first, "t"), 0);
    EXPECT_TRUE(first.IsOpen());
    first.ExecSQL("CREATE TABLE t(a)");
    EXPECT_EQ(CountTables(first, "t"), 1);

    Connection second; // a database of its own, not a shared file
    EXPECT_EQ(CountTables(second, "t"), 0);
    first.Close();
    // The query after Close() opens the same object again, on a new and empty database, so the
    // earlier table is gone.
    EXPECT_EQ(CountTables(first, "t"), 0);
}

TEST(SqliteConnection, RunsEveryStatementOfATextAndKeepsThoseBeforeAFailure) {
    Connection db;
    // The rows of the SELECT are dropped, and the comment after the last semicolon holds no
    // statement, which must not count as an error.
    db.ExecSQL("CREATE TABLE t(a TEXT);\n INSERT INTO t VALUES('日本語'); SELECT * FROM t; -- end\n");
    Statement q(db, "SELECT a FROM t");
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.ColumnText("a"), QString::fromUtf8("日本語"));
    EXPECT_FALSE(q.Step());

    EXPECT_EQ(ErrorOf(db, "CREATE TABLE u(a); INSERT INTO nowhere VALUES(1)"), "no such table: nowhere");
    // No transaction surrounds the text, so the CREATE before the failing INSERT is already
    // committed.
    EXPECT_EQ(CountTables(db, "u"), 1);
    EXPECT_EQ(ErrorOf(db, "CREATE TABLE t(b)"), "table t already exists");
}

TEST(SqliteConnection, TableNamesCompareExactlyAndViewsAreNoTables) {
    Connection db;
    db.ExecSQL("CREATE TABLE wdb_item(a); CREATE VIEW wdb_view AS SELECT 1");
    EXPECT_EQ(CountTables(db, "wdb_item"), 1);
    // SQLite itself would accept either spelling in a FROM clause; here the stored name is
    // compared as text, so case counts.
    EXPECT_EQ(CountTables(db, "wdb_Item"), 0);
    EXPECT_EQ(CountTables(db, "wdb_view"), 0);
}

TEST(SqliteConnection, AuthorizerSeesEachAccessAndARefusalFailsTheStatement) {
    Connection db;
    std::vector<AuthRequest> seen;
    // Called while a statement is being prepared, before it runs; returning false refuses the
    // access.
    db.SetAuthorizer([&](const AuthRequest& r) {
        seen.push_back(r);
        return r.action != AuthAction::Attach;
    });
    db.ExecSQL("CREATE TABLE t(a)");
    ASSERT_FALSE(seen.empty());
    bool sawCreate = false;
    // One CREATE TABLE asks for several accesses, writes to the schema table among them, so the
    // test searches for the one it wants and expects no fixed order or count.
    for (const auto& r : seen)
        sawCreate |= r.action == AuthAction::CreateTable && r.arg1 == "t" && r.database == "main";
    EXPECT_TRUE(sawCreate);

    EXPECT_EQ(ErrorOf(db, "ATTACH ':memory:' AS other"), "not authorized");
    // An empty function takes the authorizer off, and the ATTACH that was refused now runs.
    db.SetAuthorizer({});
    EXPECT_EQ(ErrorOf(db, "ATTACH ':memory:' AS other"), "");
}

TEST(SqliteConnection, AThrowingAuthorizerRefuses) {
    Connection db;
    // A C++ exception must not travel through SQLite's C frames. It ends as a refusal, so the
    // error is SQLite's own text and "boom" is not passed on.
    db.SetAuthorizer([](const AuthRequest&) -> bool { throw plat::Exception("boom"); });
    EXPECT_EQ(ErrorOf(db, "CREATE TABLE t(a)"), "not authorized");
}

TEST(SqliteConnection, DefensiveModeIsKeptForTheOpenAndBlocksSchemaWrites) {
    Connection db;
    // Set while the connection is still closed, so the option has to be remembered and applied
    // when the CREATE TABLE opens it.
    db.SetDefensive(true);
    db.ExecSQL("CREATE TABLE t(a)");
    EXPECT_TRUE(db.Defensive());
    db.ExecSQL("PRAGMA writable_schema=ON"); // accepted, but without effect in defensive mode
    EXPECT_NE(ErrorOf(db, "UPDATE sqlite_master SET sql = 'CREATE TABLE t(b)' WHERE name = 't'"), "");
}

TEST(SqliteConnection, ExtensionLoadingIsOff) {
    Connection db;
    // No authorizer is set here: the refusal comes from SQLite's own switch for extension loading.
    // Were it on, the missing file would give a different message.
    EXPECT_EQ(ErrorOf(db, "SELECT load_extension('/nonexistent/ext')"), "not authorized");
}

TEST(SqliteConnection, ANulCharacterAnywhereFailsTheTextBeforeAnyOfItRuns) {
    // SQLite stops reading SQL at a NUL, so a loop over the remaining text could stop advancing;
    // the watchdog bounds such a hang.
    const testsupport::Watchdog watchdog(60s, "a NUL character in the SQL text");
    const QString nul(QChar(0));
    for (const QString& sql :
         {nul, "CREATE TABLE t(a);" + nul, "CREATE TABLE t(a); " + nul + " CREATE TABLE u(a)",
          "CREATE TABLE t(a)" + nul + "CREATE TABLE u(a)", "-- note" + nul + "\nCREATE TABLE u(a)",
          "CREATE TABLE t(a); INSERT INTO t VALUES ('x" + nul + "y')",
          "CREATE TABLE t(a); INSERT INTO t VALUES (x'0" + nul + "0')", "CREATE TABLE \"t" + nul + "\"(a)",
          "CREATE TABLE t(a); /* " + nul + " */"}) {
        Connection db;
        const Failed f = FailureOf(db, sql);
        EXPECT_EQ(f.message, "the SQL text holds a NUL character") << sql.toStdString();
        EXPECT_EQ(f.failure, Failure::NulInText);
        // Most of the texts begin with a valid CREATE TABLE t, so a count of 0 shows that the
        // whole text is checked before its first statement runs.
        EXPECT_EQ(CountTables(db, "t"), 0);
        EXPECT_EQ(CountTables(db, "u"), 0);
    }
}

TEST(SqliteConnection, TheLengthLimitRefusesLargerValuesAndIsKeptForALaterOpen) {
    Connection db;
    // 1 << 20 is 1048576, which lies between the two sizes tried: 2000000 is refused and 1000000
    // passes.
    db.SetLengthLimit(1 << 20);
    const Failed f = FailureOf(db, "SELECT zeroblob(2000000)");
    EXPECT_EQ(f.message, "string or blob too big");
    EXPECT_EQ(f.failure, Failure::TooBig);
    EXPECT_EQ(ErrorOf(db, "SELECT zeroblob(1000000)"), "");
    db.Close();
    EXPECT_EQ(FailureOf(db, "SELECT randomblob(2000000)").failure, Failure::TooBig);
    // 0 lifts the limit on the open connection, and the size refused before now passes.
    db.SetLengthLimit(0);
    EXPECT_EQ(ErrorOf(db, "SELECT zeroblob(2000000)"), "");
}

TEST(SqliteConnection, TheDatabaseSizeCapStopsGrowthWhateverTheAuthorizerAllows) {
    const testsupport::Watchdog watchdog(60s, "a doubling table");
    Connection db;
    db.ExecSQL("CREATE TABLE t(a); INSERT INTO t VALUES (zeroblob(100000))");
    // The cap is the program's own statement: an authorizer that refuses setting a PRAGMA does not
    // see it.
    db.SetAuthorizer([](const AuthRequest& r) { return r.action != AuthAction::Pragma || r.arg2.isNull(); });
    db.SetMaxDatabaseSize(4 << 20);
    QString doubling;
    // Each INSERT doubles the rows. 32 rows of 100000 bytes fit in 4 MiB (4194304 bytes) and 64 do
    // not, so the sixth INSERT fails, long before the fortieth.
    for (int i = 0; i < 40; ++i)
        doubling += "INSERT INTO t SELECT a FROM t;";
    const Failed f = FailureOf(db, doubling);
    EXPECT_EQ(f.message, "database or disk is full");
    EXPECT_EQ(f.failure, Failure::DatabaseFull);
    EXPECT_LE(DatabaseBytes(db), 4 << 20);
    EXPECT_EQ(ErrorOf(db, "PRAGMA max_page_count = 100000000"), "not authorized");

    db.SetAuthorizer({});
    db.SetMaxDatabaseSize(0);
    // The failed INSERT was rolled back and left 32 rows. One more doubling makes 64, about 6.4
    // MB, which passes the old cap.
    EXPECT_EQ(ErrorOf(db, "INSERT INTO t SELECT a FROM t"), "");
    EXPECT_GT(DatabaseBytes(db), 4 << 20);
}

TEST(SqliteConnection, TheHeapLimitHoldsForItsScopeAndSortsStayInMemoryUnderIt) {
    const testsupport::Watchdog watchdog(60s, "a large sort");
    // A negative argument reads the limit without changing it.
    const long long hardBefore = sqlite3_hard_heap_limit64(-1);
    const long long softBefore = sqlite3_soft_heap_limit64(-1);
    Connection db;
    db.SetTempStoreInMemory(true);
    db.ExecSQL("CREATE TABLE t(a)");
    {
        // Counted from what the process uses now, since memory held by anything else in SQLite
        // counts against the same limit.
        const long long bound = sqlite3_memory_used() + (16 << 20);
        const plat::sqlite::ScopedHeapLimit limit(bound);
        EXPECT_EQ(sqlite3_hard_heap_limit64(-1), bound);
        // 200 MB to sort: without temporary files it meets the limit.
        const Failed sort = FailureOf(db, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                          "LIMIT 200000) SELECT x FROM c ORDER BY randomblob(1000)");
        EXPECT_EQ(sort.message, "out of memory");
        EXPECT_EQ(sort.failure, Failure::OutOfMemory);
        const Failed insert =
            FailureOf(db, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 100) "
                          "INSERT INTO t SELECT zeroblob(1000000) FROM c");
        EXPECT_EQ(insert.failure, Failure::OutOfMemory);
    }
    // Setting a hard limit can pull the soft limit down with it, so both must be back at their old
    // values.
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), hardBefore);
    EXPECT_EQ(sqlite3_soft_heap_limit64(-1), softBefore);
    // The connection stays usable after running out of memory: 30 MB go in, more than the 16 MiB
    // of room allowed before.
    EXPECT_EQ(ErrorOf(db, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 30) "
                          "INSERT INTO t SELECT zeroblob(1000000) FROM c"),
              "");
}

TEST(SqliteConnection, ADatabaseRestoredFromItsBytesIsTheSameAndKeepsTheOptions) {
    Connection from;
    from.ExecSQL("CREATE TABLE t(a); INSERT INTO t VALUES ('x'), ('y')");
    const plat::sqlite::DatabaseImage image = from.Image();
    ASSERT_GT(image.size(), 0);

    Connection to;
    // These options are set before Restore() and must still hold for the database that replaces
    // the first one.
    to.SetDefensive(true);
    to.SetLengthLimit(1000);
    to.SetMaxDatabaseSize(1 << 20);
    to.ExecSQL("CREATE TABLE u(a)");
    // A table-valued function used before the database is replaced.
    EXPECT_GT(DatabaseBytes(to), 0);
    std::vector<AuthAction> seen;
    to.SetAuthorizer([&](const AuthRequest& r) {
        seen.push_back(r.action);
        return true;
    });
    to.Restore(image.data(), image.size());
    EXPECT_EQ(CountTables(to, "t"), 1);
    EXPECT_EQ(CountTables(to, "u"), 0);
    // An image consists of whole pages, so its size equals page count times page size.
    EXPECT_EQ(DatabaseBytes(to), image.size());
    EXPECT_TRUE(to.Defensive());
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(FailureOf(to, "INSERT INTO t VALUES (zeroblob(2000))").failure, Failure::TooBig);
    // With a length limit of 1000, values of 900 bytes pass. Ten rows fit under the cap of 1048576
    // bytes, while the 2000 rows of the next statement need at least 1800000 and meet it.
    EXPECT_EQ(FailureOf(to, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10) "
                            "INSERT INTO t SELECT zeroblob(900) FROM n")
                  .message,
              "");
    EXPECT_EQ(FailureOf(to, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
                            "INSERT INTO t SELECT zeroblob(900) FROM n")
                  .failure,
              Failure::DatabaseFull);
    // The restored database grows and gives its bytes without a copy.
    const plat::sqlite::DatabaseImage again = to.Image();
    EXPECT_GT(again.size(), image.size());
    Connection third;
    third.Restore(again.data(), again.size());
    EXPECT_EQ(CountTables(third, "t"), 1);
}
