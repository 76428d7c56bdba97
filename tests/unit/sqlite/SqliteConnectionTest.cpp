/*
 * Exercises SQLite connections that each hold a private database, which is gone once the
 * connection closes. A connection opens when the first statement needs it, so the tests set an
 * authorizer or defensive mode beforehand and expect it to hold afterwards. Schema state is read
 * back through a prepared statement, and failures are compared as the message text of the thrown
 * exception.
 */
#include "platform/sqlite/SqliteConnection.h"
#include "platform/text/Exception.h"

#include <gtest/gtest.h>
#include <vector>

using plat::sqlite::AuthAction;
using plat::sqlite::AuthRequest;
using plat::sqlite::Connection;
using plat::sqlite::Statement;

namespace {

// COUNT yields one row even when nothing matches, so Step() must succeed. The = comparison is
// case-sensitive, which the table name test relies on.
long long CountTables(Connection& db, const QString& name) {
    Statement q(db, "SELECT COUNT(*) AS cnt FROM sqlite_master WHERE type = 'table' AND name = :name");
    q.BindText("name", name);
    EXPECT_TRUE(q.Step());
    return q.ColumnInt("cnt");
}

// An empty result means that the SQL succeeded; exceptions of other types pass through.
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
    EXPECT_EQ(CountTables(first, "t"), 0);
    EXPECT_TRUE(first.IsOpen());
    first.ExecSQL("CREATE TABLE t(a)");
    EXPECT_EQ(CountTables(first, "t"), 1);

    Connection second; // a database of its own, not a shared file
    EXPECT_EQ(CountTables(second, "t"), 0);
    first.Close();
    // Using the connection after Close() opens it anew on an empty database, so t is gone.
    EXPECT_EQ(CountTables(first, "t"), 0);
}

TEST(SqliteConnection, RunsEveryStatementOfATextAndKeepsThoseBeforeAFailure) {
    Connection db;
    db.ExecSQL("CREATE TABLE t(a TEXT);\n INSERT INTO t VALUES('日本語'); SELECT * FROM t; -- end\n");
    Statement q(db, "SELECT a FROM t");
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.ColumnText("a"), QString::fromUtf8("日本語"));
    EXPECT_FALSE(q.Step());

    EXPECT_EQ(ErrorOf(db, "CREATE TABLE u(a); INSERT INTO nowhere VALUES(1)"), "no such table: nowhere");
    EXPECT_EQ(CountTables(db, "u"), 1);
    EXPECT_EQ(ErrorOf(db, "CREATE TABLE t(b)"), "table t already exists");
}

TEST(SqliteConnection, TableNamesCompareExactlyAndViewsAreNoTables) {
    Connection db;
    db.ExecSQL("CREATE TABLE wdb_item(a); CREATE VIEW wdb_view AS SELECT 1");
    EXPECT_EQ(CountTables(db, "wdb_item"), 1);
    EXPECT_EQ(CountTables(db, "wdb_Item"), 0);
    EXPECT_EQ(CountTables(db, "wdb_view"), 0);
}

TEST(SqliteConnection, AuthorizerSeesEachAccessAndARefusalFailsTheStatement) {
    Connection db;
    std::vector<AuthRequest> seen;
    db.SetAuthorizer([&](const AuthRequest& r) {
        seen.push_back(r);
        return r.action != AuthAction::Attach;
    });
    db.ExecSQL("CREATE TABLE t(a)");
    ASSERT_FALSE(seen.empty());
    bool sawCreate = false;
    // One CREATE TABLE causes several requests, so the expected one is searched for and its
    // position left open.
    for (const auto& r : seen)
        sawCreate |= r.action == AuthAction::CreateTable && r.arg1 == "t" && r.database == "main";
    EXPECT_TRUE(sawCreate);

    EXPECT_EQ(ErrorOf(db, "ATTACH ':memory:' AS other"), "not authorized");
    db.SetAuthorizer({});
    EXPECT_EQ(ErrorOf(db, "ATTACH ':memory:' AS other"), "");
}

TEST(SqliteConnection, AThrowingAuthorizerRefuses) {
    Connection db;
    // The exception must not pass through SQLite's C code; it ends as a refusal, and its own text
    // is not reported.
    db.SetAuthorizer([](const AuthRequest&) -> bool { throw plat::Exception("boom"); });
    EXPECT_EQ(ErrorOf(db, "CREATE TABLE t(a)"), "not authorized");
}

TEST(SqliteConnection, DefensiveModeIsKeptForTheOpenAndBlocksSchemaWrites) {
    Connection db;
    db.SetDefensive(true);
    db.ExecSQL("CREATE TABLE t(a)");
    EXPECT_TRUE(db.Defensive());
    db.ExecSQL("PRAGMA writable_schema=ON"); // accepted, but without effect in defensive mode
    EXPECT_NE(ErrorOf(db, "UPDATE sqlite_master SET sql = 'CREATE TABLE t(b)' WHERE name = 't'"), "");
}

TEST(SqliteConnection, ExtensionLoadingIsOff) {
    Connection db;
    // The refusal comes before the path is tried, or the message would be about the file.
    EXPECT_EQ(ErrorOf(db, "SELECT load_extension('/nonexistent/ext')"), "not authorized");
}
